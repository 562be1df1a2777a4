// The start-up benchmark's stopwatch: a GTK module that a program loads at
// gtk_init when GTK_MODULES names it. It changes nothing in the program; it
// only watches the first finished load of any web view and writes its time
// (g_get_monotonic_time, that is CLOCK_MONOTONIC microseconds) and address as
// JSON to the file named by LUMIVANE_BENCH_OUT, with the times of GTK's
// initialisation (this module's) and of the first load's start, which split
// the start-up into the program's own set-up, and WebKit's load:
//
//   {"gtk_init_us": <time>, "first_started_us": <time>,
//    "first_finished_us": <time>, "first_finished_uri": "<address>"}
//
// The same module measures the client as users run it and the bare baseline,
// so both are timed by the same code at the same event. It takes itself out
// of the environment at once, so the web and network processes that WebKit
// starts later load nothing of it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string out_path;
gint64 gtk_init_us = 0;
gint64 first_started_us = 0;

void save(gint64 microseconds, const char* uri) {
  const std::string temporary = out_path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "{\"gtk_init_us\": " << gtk_init_us << ", \"first_started_us\": " << first_started_us
        << ", \"first_finished_us\": " << microseconds << ", \"first_finished_uri\": \""
        << (uri ? uri : "") << "\"}\n";
  }
  std::rename(temporary.c_str(), out_path.c_str());
}

// Runs at the start of every load-changed emission, before any handler of the
// program; returning false after the first finished load removes the hook.
gboolean on_load_changed(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  const auto event = g_value_get_enum(&values[1]);
  if (event == WEBKIT_LOAD_STARTED && first_started_us == 0)
    first_started_us = g_get_monotonic_time();
  if (event != WEBKIT_LOAD_FINISHED) return TRUE;
  const gint64 now = g_get_monotonic_time();
  save(now, webkit_web_view_get_uri(WEBKIT_WEB_VIEW(g_value_get_object(&values[0]))));
  return FALSE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  gtk_init_us = g_get_monotonic_time();
  g_unsetenv("GTK_MODULES");
  const char* path = g_getenv("LUMIVANE_BENCH_OUT");
  if (path == nullptr || *path == '\0') return;
  out_path = path;
  g_unsetenv("LUMIVANE_BENCH_OUT");
  gpointer web_view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_load_changed, nullptr, nullptr);
  g_type_class_unref(web_view_class);
}
