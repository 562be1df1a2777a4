#include "shell/gtk/gtk_shell_backend.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/process_arguments.hpp"
#include "shell/app_builder.hpp"
#include "shell/bridge_message.hpp"
#include "shell/bridge_pieces.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/builtin_scheme.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_print_view.hpp"
#include "shell/gtk/main_document_guard.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/navigation_guard.hpp"
#include "shell/gtk/page_script.hpp"
#include "shell/gtk/script_reply.hpp"
#include "shell/gtk/signal_connection.hpp"
#include "shell/gtk/web_process_module.hpp"

namespace lumivane::shell::gtk {
namespace {

constexpr char kBridgeWorld[] = "lumivane-bridge";
constexpr char kBridgeHandler[] = "lumivane";

void set_inner_size(GtkWindow* window, const WindowOptions& options) {
  if (options.inner_size) {
    gtk_window_set_default_size(window, static_cast<int>(options.inner_size->width),
                                static_cast<int>(options.inner_size->height));
  }
}

// A hidden window with nothing of its own beyond its size and handlers
// (a print window): its native parts can serve the next such window.
bool reusable(const WindowOptions& options) {
  return !options.visible && !options.title && !options.min_inner_size && !options.centred &&
         !options.user_agent && !options.navigation_filter && !options.quits_on_close;
}

}  // namespace

struct GtkShell::NativeWindow {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;  // a toplevel: GTK's own until destroyed
  GObjectPtr<WebKitWebView> webview;
  GObjectPtr<WebKitUserContentManager> content;
  std::unique_ptr<GtkPrintView> print_view;
  std::unique_ptr<NavigationGuard> guard;
  // Scripts handed over before the window's first page had loaded: they would
  // run in the empty document that precedes it and be lost, so they wait for
  // that page and then run in the order they came.
  bool first_page_loaded = false;
  std::vector<std::string> waiting_scripts;
  // The long message the page's bridge is sending, piece by piece.
  BridgePieces pieces;
  // Its native parts may serve another hidden window once it is gone.
  bool reusable = false;
  // The backend's handlers on the window, the web view and the content
  // manager: they end with this record (declared last, so they end first).
  std::vector<SignalConnection> connections;
};

GtkShell::GtkShell(ShellParts parts, config::AppContext context)
    : Shell(std::move(parts), std::move(context)) {
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  if (const auto& icon = this->context().default_window_icon) {
    g_autoptr(GdkPixbuf) pixbuf =
        gdk_pixbuf_new_from_data(const_cast<guint8*>(icon->rgba.data()), GDK_COLORSPACE_RGB, TRUE,
                                 8, static_cast<int>(icon->width), static_cast<int>(icon->height),
                                 static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
  }
  WebKitWebContext* web_context = webkit_web_context_get_default();
  register_builtin_scheme(web_context, *this->context().embedded_files);
  module_loaded_ = load_web_process_module(web_context);
}

GtkShell::~GtkShell() = default;

Result<void> GtkShell::create_window_impl(const WindowOptions& options) {
  auto native = std::make_unique<NativeWindow>();
  native->shell = this;
  native->label = options.label;
  native->reusable = reusable(options);
  std::optional<SpareWebView> spare;
  if (native->reusable) spare = spares_.take();
  if (spare) {
    native->webview = std::move(spare->webview);
    native->content = std::move(spare->content);
    native->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    set_inner_size(GTK_WINDOW(native->window), options);
    gtk_container_add(GTK_CONTAINER(native->window), GTK_WIDGET(native->webview.get()));
  } else {
    build_native(*native, options);
  }
  NativeWindow* raw = native.get();
  auto& connections = native->connections;
  connections.emplace_back(native->window, "destroy", G_CALLBACK(&GtkShell::on_destroy), raw);
  connections.emplace_back(native->webview.get(), "load-changed",
                           G_CALLBACK(&GtkShell::on_load_changed), raw);
  connections.emplace_back(
      native->content.get(),
      (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
      G_CALLBACK(&GtkShell::on_script_message), raw);
  native->guard = std::make_unique<NavigationGuard>(
      native->webview.get(),
      [this, label = options.label](const std::string& uri) { return on_navigation(label, uri); });
  native->print_view = std::make_unique<GtkPrintView>(native->webview.get());
  // A filtered window's main document is also decided in the web process,
  // before its request leaves; the filter, asked here as before, still hands
  // refused https addresses to the browser.
  if (options.navigation_filter) guard_main_document(native->webview.get());
  natives_[options.label] = std::move(native);

  const auto& address = options.address;
  std::string url =
      address.kind == WebviewAddress::Kind::kBuiltIn ? builtin_url(address.value) : address.value;
  webkit_web_view_load_uri(raw->webview.get(), url.c_str());
  if (options.visible) {
    gtk_widget_show_all(raw->window);
  } else {
    gtk_widget_show(GTK_WIDGET(raw->webview.get()));
    gtk_widget_realize(raw->window);
  }
  return success();
}

// A new window's native parts: its content manager with the bridge, its
// web view and its window, with the options' settings.
void GtkShell::build_native(NativeWindow& native, const WindowOptions& options) {
  native.content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
  WebKitUserContentManager* content = native.content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
  add_script(content, std::string(bridge_relay_script()), kBridgeWorld);
  for (const auto& script : page_scripts()) add_script(content, script, nullptr);

  // A new widget's reference is floating: sunk, it is the record's own.
  native.webview = GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr))));
  WebKitSettings* settings = webkit_web_view_get_settings(native.webview.get());
  if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());

  native.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(native.window);
  if (options.title) gtk_window_set_title(window, options.title->c_str());
  set_inner_size(window, options);
  if (options.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(options.min_inner_size->width);
    geometry.min_height = static_cast<int>(options.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (options.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native.webview.get()));
}

void GtkShell::destroy_window_impl(const std::string& label) {
  auto found = natives_.find(label);
  if (found == natives_.end()) return;
  found->second->print_view->outside_print_call([this, label] {
    auto still = natives_.find(label);
    if (still == natives_.end()) return;
    NativeWindow& native = *still->second;
    if (native.reusable && spares_.has_room() && native.print_view->idle()) {
      keep_spare(label);
    } else {
      gtk_widget_destroy(native.window);
    }
  });
}

// The window is destroyed; its web view, taken out of it first, stays for
// the next hidden window, with its web process ended and nothing of its
// page left.
void GtkShell::keep_spare(const std::string& label) {
  auto found = natives_.find(label);
  NativeWindow* native = found->second.get();
  native->connections.clear();
  native->guard.reset();
  spares_.keep(SpareWebView{native->webview, native->content});
  gtk_container_remove(GTK_CONTAINER(native->window), GTK_WIDGET(native->webview.get()));
  gtk_widget_destroy(native->window);
  natives_.erase(found);
  on_window_gone(label);
}

void GtkShell::eval_impl(const std::string& label, const std::string& script) {
  auto found = natives_.find(label);
  if (found == natives_.end()) return;
  NativeWindow& native = *found->second;
  if (!native.first_page_loaded) {
    native.waiting_scripts.push_back(script);
    return;
  }
  run_page_script(native.webview.get(), script, module_loaded_);
}

PrintSteps* GtkShell::print_steps_impl(const std::string& label) {
  auto found = natives_.find(label);
  return found == natives_.end() ? nullptr : found->second->print_view.get();
}

bool GtkShell::post_to_main_impl(std::function<void()> task) {
  post_to_main_loop(std::move(task));
  return true;
}

void GtkShell::run_loop_impl() {
  gtk_main();
  exit(0);
}

void GtkShell::quit_loop_impl() {
  gtk_main_quit();
}

void GtkShell::restart_impl() {
  // The same program again, under the name it was started by, with the
  // arguments it was started with.
  std::vector<std::string> args{program_invocation_name};
  for (auto& arg : os::process_arguments()) args.push_back(std::move(arg));
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  // Started through its own path, the program keeps its name: the system
  // names a process after the file it was started from, and started as
  // /proc/self/exe it would be "exe". That link serves when the path no
  // longer leads to the program's file.
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) execv(path.c_str(), argv.data());
  execv("/proc/self/exe", argv.data());
  _exit(1);
}

void GtkShell::add_script(WebKitUserContentManager* content, const std::string& source,
                          const char* world) {
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

void GtkShell::on_destroy(GtkWidget*, gpointer data) {
  auto* native = static_cast<NativeWindow*>(data);
  GtkShell* self = native->shell;
  std::string label = native->label;
  // Its handlers and references go with its record.
  self->natives_.erase(label);
  self->on_window_gone(label);
}

void GtkShell::on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  auto* native = static_cast<NativeWindow*>(data);
  const char* uri = webkit_web_view_get_uri(webview);
  std::string address = uri ? uri : "";
  GtkShell* self = native->shell;
  std::string label = native->label;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->on_page_load(label, address, PageLoadEvent::kStarted);
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A message the old page had begun ends with it.
      native->pieces.reset();
      self->on_committed(label, address);
      break;
    case WEBKIT_LOAD_FINISHED:
      // A refused load ends too, having shown nothing.
      if (native->guard->refused_load_ended()) break;
      if (!native->first_page_loaded) {
        native->first_page_loaded = true;
        for (const auto& script : std::exchange(native->waiting_scripts, {})) {
          run_page_script(webview, script, self->module_loaded_);
        }
      }
      self->on_page_load(label, address, PageLoadEvent::kFinished);
      break;
    default:
      break;
  }
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  auto* native = static_cast<NativeWindow*>(data);
  GtkShell* self = native->shell;
  Reply answer = make_script_reply(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    answer.reject(std::string(kMalformedMessage));
    return TRUE;
  }
  // The text is made here, where the JavaScript value lives, one piece of a
  // long message at a time; the whole message is parsed on a worker.
  g_autofree char* text = jsc_value_to_string(value);
  auto taken = native->pieces.add(text);
  switch (taken.kind) {
    case BridgePieces::Kind::kPiece:
      answer.resolve("null");
      break;
    case BridgePieces::Kind::kMalformed:
      answer.reject(std::string(kMalformedMessage));
      break;
    case BridgePieces::Kind::kWhole:
      self->on_page_message_text(native->label, std::move(taken.text), std::move(answer));
      break;
  }
  return TRUE;
}

}  // namespace lumivane::shell::gtk
