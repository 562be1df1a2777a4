// The client with a test probe: the program's own start-up, plus a probe on
// the GLib main loop that follows a plan of steps (wait for a page, evaluate a
// script, resize the window, navigate) and writes what it saw to a JSON file.
// The plan comes from LUMIVANE_PROBE_PLAN, the results go to
// LUMIVANE_PROBE_OUT; both are the probe's, the client reads neither.
// The first finished load of any web view is saved at once as
// "first_finished_us" (g_get_monotonic_time, CLOCK_MONOTONIC microseconds)
// with its address, whatever the plan; the start-up benchmark reads it.
// LUMIVANE_PROBE_PRINT_LIMITS ("<load ms>,<print ms>,<request ms>") puts
// shorter print limits in place, so that tests of waits that never end take
// seconds rather than minutes.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/run_app.hpp"
#include "os/print_limits.hpp"
#include "os/thread.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

struct Probe {
  nlohmann::json plan;
  std::size_t step = 0;
  nlohmann::json results = nlohmann::json::object();
  std::string out_path;
  bool busy = false;
  gint64 step_started = 0;
  guint64 finished_loads = 0;
  // After a "watch_windows" step: the most top-level windows seen at once.
  bool watching_windows = false;
  // After a "watch_main_loop" step: when the main loop last ran the watch.
  gint64 main_loop_seen = 0;
};

Probe probe;

void save() {
  std::ofstream out(probe.out_path + ".tmp");
  out << probe.results.dump(2);
  out.close();
  std::rename((probe.out_path + ".tmp").c_str(), probe.out_path.c_str());
}

GtkWindow* find_window(const std::string& title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    const char* t = gtk_window_get_title(window);
    if (t && title == t) found = window;
  }
  g_list_free(windows);
  return found;
}

WebKitWebView* webview_of(GtkWindow* window) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

void next_step() {
  probe.step++;
  probe.busy = false;
  probe.step_started = g_get_monotonic_time();
  save();
}

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::string* name = static_cast<std::string*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (error) {
    probe.results[*name] = {{"error", error->message}};
    g_error_free(error);
  } else {
    char* json = jsc_value_to_json(value, 0);
    probe.results[*name] = json ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
    g_free(json);
    g_object_unref(value);
  }
  delete name;
  next_step();
}

void on_snapshot_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::string* path = static_cast<std::string*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface) {
    cairo_surface_write_to_png(surface, path->c_str());
    cairo_surface_destroy(surface);
  } else {
    probe.results["snapshot_error"] = error ? error->message : "no snapshot";
    if (error) g_error_free(error);
  }
  delete path;
  next_step();
}

// Records the most top-level windows (hidden ones too) seen at once, as
// "max_windows", from a "watch_windows" step on.
void watch_windows() {
  if (!probe.watching_windows) return;
  GList* windows = gtk_window_list_toplevels();
  const guint count = g_list_length(windows);
  g_list_free(windows);
  auto& most = probe.results["max_windows"];
  if (!most.is_number() || most.get<guint>() < count) most = count;
}

// Records the longest time the main loop took to come back to a timer due
// every 5 ms, as "main_loop_worst_ms", from a "watch_main_loop" step on.
gboolean watch_main_loop(gpointer) {
  const gint64 now = g_get_monotonic_time();
  const double gap_ms = static_cast<double>(now - probe.main_loop_seen) / 1000.0;
  auto& worst = probe.results["main_loop_worst_ms"];
  if (!worst.is_number() || worst.get<double>() < gap_ms) worst = gap_ms;
  probe.main_loop_seen = now;
  return G_SOURCE_CONTINUE;
}

gboolean tick(gpointer) {
  watch_windows();
  if (probe.busy) return G_SOURCE_CONTINUE;
  if (probe.step >= probe.plan.size()) return G_SOURCE_CONTINUE;
  const auto& step = probe.plan[probe.step];
  std::string title = step.value("window", std::string("Lumivane"));
  GtkWindow* window = find_window(title);
  WebKitWebView* webview = window ? webview_of(window) : nullptr;
  std::string action = step.value("do", std::string());
  gint64 waited_ms = (g_get_monotonic_time() - probe.step_started) / 1000;
  if (step.contains("timeout_ms") && waited_ms > step["timeout_ms"].get<gint64>()) {
    probe.results["timed_out_step"] = probe.step;
    save();
    std::exit(3);
  }

  if (action == "sleep") {
    if (waited_ms >= step.value("ms", 0)) next_step();
  } else if (action == "wait_load") {
    // The web view has finished loading an address that contains `url`.
    if (!webview || webkit_web_view_is_loading(webview)) return G_SOURCE_CONTINUE;
    const char* uri = webkit_web_view_get_uri(webview);
    if (uri && std::string(uri).find(step.value("url", std::string())) != std::string::npos) {
      next_step();
    }
  } else if (action == "eval") {
    if (!webview) return G_SOURCE_CONTINUE;
    probe.busy = true;
    std::string world = step.value("world", std::string());
    webkit_web_view_call_async_javascript_function(
        webview, step["js"].get<std::string>().c_str(), -1, nullptr,
        world.empty() ? nullptr : world.c_str(), nullptr, nullptr, on_script_done,
        new std::string(step.value("save", std::string("last"))));
  } else if (action == "window") {
    if (!window) return G_SOURCE_CONTINUE;
    if (step.contains("resize")) {
      gtk_window_resize(window, step["resize"][0].get<int>(), step["resize"][1].get<int>());
    }
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &w, &h);
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &monitor);
    probe.results[step.value("save", std::string("window"))] = {
        {"x", x},
        {"y", y},
        {"width", w},
        {"height", h},
        {"monitor_width", monitor.width},
        {"monitor_height", monitor.height},
        {"title", gtk_window_get_title(window)}};
    next_step();
  } else if (action == "wait_resized") {
    // Waits until the window's size differs from the one saved earlier by a
    // "window" step under `from`.
    if (!window) return G_SOURCE_CONTINUE;
    const auto& before = probe.results[step.value("from", std::string("window"))];
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    if (before.is_object() && (w != before.value("width", 0) || h != before.value("height", 0))) {
      next_step();
    }
  } else if (action == "load") {
    if (!webview) return G_SOURCE_CONTINUE;
    webkit_web_view_load_uri(webview, step["url"].get<std::string>().c_str());
    next_step();
  } else if (action == "snapshot") {
    if (!webview) return G_SOURCE_CONTINUE;
    probe.busy = true;
    webkit_web_view_get_snapshot(webview, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot_done,
                                 new std::string(step["path"].get<std::string>()));
  } else if (action == "watch_windows") {
    probe.watching_windows = true;
    watch_windows();
    next_step();
  } else if (action == "watch_main_loop") {
    probe.main_loop_seen = g_get_monotonic_time();
    g_timeout_add(5, watch_main_loop, nullptr);
    next_step();
  } else if (action == "count_windows") {
    GList* windows = gtk_window_list_toplevels();
    probe.results[step.value("save", std::string("windows"))] = g_list_length(windows);
    g_list_free(windows);
    next_step();
  } else if (action == "wait_windows") {
    // Waits until there are no more top-level windows than the count saved
    // earlier under `count_of` (hidden windows count too), and saves the count.
    GList* windows = gtk_window_list_toplevels();
    const guint count = g_list_length(windows);
    g_list_free(windows);
    const auto& limit = probe.results[step.value("count_of", std::string("windows"))];
    if (limit.is_number() && count <= limit.get<guint>()) {
      probe.results[step.value("save", std::string("windows_now"))] = count;
      next_step();
    }
  } else if (action == "count_loads") {
    // Saves how many loads of any web view have finished so far (failed and
    // stopped loads included).
    probe.results[step.value("save", std::string("loads"))] = probe.finished_loads;
    next_step();
  } else if (action == "wait_loads") {
    // Waits until more loads have finished than the count saved under `after`.
    const auto& before = probe.results[step.value("after", std::string("loads"))];
    if (before.is_number() && probe.finished_loads > before.get<guint64>()) next_step();
  } else if (action == "wait_file") {
    // Waits until the file at `path` exists and holds `contains` (any content
    // when absent), and saves its lines.
    std::ifstream in(step["path"].get<std::string>());
    if (!in) return G_SOURCE_CONTINUE;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find(step.value("contains", std::string())) == std::string::npos) {
      return G_SOURCE_CONTINUE;
    }
    nlohmann::json lines = nlohmann::json::array();
    for (std::size_t start = 0; start < text.size();) {
      auto end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    probe.results[step.value("save", std::string("file"))] = std::move(lines);
    next_step();
  } else if (action == "write_file") {
    // Writes `text` to the file at `path` (a signal to a test's server).
    std::ofstream(step["path"].get<std::string>()) << step.value("text", std::string());
    next_step();
  } else if (action == "proxy") {
    // Sends the web views' http requests (not https) to the proxy at `http`,
    // hosts of `direct` excepted: a test's server then stands for any host.
    std::vector<std::string> direct = step.value("direct", std::vector<std::string>{});
    std::vector<const char*> hosts;
    for (const auto& host : direct) hosts.push_back(host.c_str());
    hosts.push_back(nullptr);
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(nullptr, hosts.data());
    webkit_network_proxy_settings_add_proxy_for_scheme(settings, "http",
                                                       step["http"].get<std::string>().c_str());
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(webkit_web_context_get_default()),
        WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
    next_step();
  } else if (action == "trust_certificate") {
    // Lets the web views accept the certificate at `path` for `host`.
    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_file(step["path"].get<std::string>().c_str(), &error);
    if (certificate == nullptr) {
      probe.results["certificate_error"] = error->message;
      g_error_free(error);
    } else {
      webkit_web_context_allow_tls_certificate_for_host(
          webkit_web_context_get_default(), certificate, step["host"].get<std::string>().c_str());
      g_object_unref(certificate);
    }
    next_step();
  } else if (action == "click") {
    // A real click of the pointer's first button, through the X server, at
    // the point {"x", "y"} of the window's web view that an earlier step saved
    // under `at`.
    if (!window) return G_SOURCE_CONTINUE;
    const auto& at = probe.results[step.value("at", std::string("at"))];
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    const std::string xid = std::to_string(gdk_x11_window_get_xid(native));
    const std::string x = std::to_string(at.value("x", 0));
    const std::string y = std::to_string(at.value("y", 0));
    const char* argv[] = {"xdotool", "mousemove", "--window", xid.c_str(), x.c_str(),
                          y.c_str(), "click",     "1",        nullptr};
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, nullptr, nullptr, &status, &error)) {
      probe.results["click_error"] = error->message;
      g_error_free(error);
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
      probe.results["click_error"] = "xdotool failed";
    }
    next_step();
  } else if (action == "exit") {
    save();
    std::exit(step.value("code", 0));
  } else {
    probe.results["bad_step"] = probe.step;
    next_step();
  }
  return G_SOURCE_CONTINUE;
}

// Only the first finished load counts: returning false removes the hook.
gboolean on_load_changed(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2 || g_value_get_enum(&values[1]) != WEBKIT_LOAD_FINISHED) return TRUE;
  probe.results["first_finished_us"] = g_get_monotonic_time();
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(g_value_get_object(&values[0])));
  probe.results["first_finished_uri"] = uri ? uri : "";
  save();
  return FALSE;
}

// Counts every finished load, for the count_loads and wait_loads steps.
gboolean count_finished_load(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count >= 2 && g_value_get_enum(&values[1]) == WEBKIT_LOAD_FINISHED) probe.finished_loads++;
  return TRUE;
}

// Runs first thing on the main loop, before any page can have finished loading.
gboolean watch_first_load(gpointer) {
  gpointer web_view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_load_changed, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                             count_finished_load, nullptr, nullptr);
  g_type_class_unref(web_view_class);
  return G_SOURCE_REMOVE;
}

// Reads LUMIVANE_PROBE_PRINT_LIMITS, if set.
void set_print_limits_from_environment() {
  const char* text = std::getenv("LUMIVANE_PROBE_PRINT_LIMITS");
  if (text == nullptr) return;
  long long load = 0, print = 0, request = 0;
  if (std::sscanf(text, "%lld,%lld,%lld", &load, &print, &request) != 3) return;
  lumivane::os::set_print_limits({std::chrono::milliseconds(load), std::chrono::milliseconds(print),
                                  std::chrono::milliseconds(request)});
}

}  // namespace

int main() {
  lumivane::os::name_main_thread("main");
  set_print_limits_from_environment();
  const char* plan_path = std::getenv("LUMIVANE_PROBE_PLAN");
  const char* out_path = std::getenv("LUMIVANE_PROBE_OUT");
  if (plan_path && out_path) {
    std::ifstream in(plan_path);
    probe.plan = nlohmann::json::parse(in, nullptr, false);
    probe.out_path = out_path;
    probe.step_started = g_get_monotonic_time();
    g_idle_add_full(G_PRIORITY_HIGH, watch_first_load, nullptr, nullptr);
    g_timeout_add(50, tick, nullptr);
  }
  lumivane::app::run_app(&lumivane::shell::gtk::make_gtk_shell);
}
