// The GTK 3 + WebKitGTK window shell.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/process_arguments.hpp"
#include "shell/app_builder.hpp"
#include "shell/bridge_message.hpp"
#include "shell/bridge_pieces.hpp"
#include "shell/bridge_script.hpp"
#include "shell/builtin_origin.hpp"
#include "shell/embedded_protocol.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_print_view.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/guard_marker.hpp"
#include "shell/gtk/main_document_guard.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/page_script.hpp"
#include "shell/gtk/web_process_module.hpp"
#include "shell/thread_check.hpp"

namespace lumivane::shell::gtk {
namespace {

constexpr char kBridgeWorld[] = "lumivane-bridge";
constexpr char kBridgeHandler[] = "lumivane";

class GtkShell;

struct NativeWindow {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* webview = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::unique_ptr<GtkPrintView> print_view;
  // The address of the main document's load that the navigation filter
  // refused, until that load has ended.
  std::string refused_load;
  // Scripts handed over before the window's first page had loaded: they would
  // run in the empty document that precedes it and be lost, so they wait for
  // that page and then run in the order they came.
  bool first_page_loaded = false;
  std::vector<std::string> waiting_scripts;
  // The long message the page's bridge is sending, piece by piece.
  BridgePieces pieces;
  // Its native parts may serve another hidden window once it is gone.
  bool reusable = false;
};

// A page call's reply handle: the script message's reply and the JavaScript
// context its answer is made in. Both are WebKit's, so the handle is made,
// answered and released on the main thread only.
class ReplyHandle {
 public:
  ReplyHandle(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle() {
    expect_owner_thread(owner_, "a page call's reply handle");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  // A success carries its JSON text as a string; a failure carries an object
  // whose "error" is the rejection text, which the bridge's relay turns into
  // the page's rejection. Both are made from the text's bytes with their
  // length, so a NUL inside a text goes through whole (WebKit's own error
  // reply takes a C string and would end the text there).
  void answer(bool ok, const std::string& body) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    JSCValue* text = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    if (ok) {
      webkit_script_message_reply_return_value(reply_, text);
    } else {
      JSCValue* failure = jsc_value_new_object(context_, nullptr, nullptr);
      jsc_value_object_set_property(failure, "error", text);
      webkit_script_message_reply_return_value(reply_, failure);
      g_object_unref(failure);
    }
    g_object_unref(text);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::thread::id owner_ = std::this_thread::get_id();
};

// The answer to a page call, from any thread. The handle moves into the task
// posted to the main loop, so that the answering thread keeps no share of it:
// it is answered and released on the main thread, whichever thread answers.
Reply make_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto handle = std::make_shared<ReplyHandle>(reply, context);
  return Reply([handle](bool ok, std::string body) mutable {
    post_to_main_loop(
        [handle = std::move(handle), ok, body = std::move(body)] { handle->answer(ok, body); });
  });
}

std::string builtin_url(const std::string& path) {
  std::string url(kBuiltinOrigin);
  if (path.empty() || path.front() != '/') url += '/';
  return url + path;
}

class GtkShell final : public Shell {
 public:
  GtkShell(ShellParts parts, config::AppContext context)
      : Shell(std::move(parts), std::move(context)) {
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    if (const auto& icon = this->context().default_window_icon) {
      GdkPixbuf* pixbuf =
          gdk_pixbuf_new_from_data(const_cast<guint8*>(icon->rgba.data()), GDK_COLORSPACE_RGB, TRUE,
                                   8, static_cast<int>(icon->width), static_cast<int>(icon->height),
                                   static_cast<int>(icon->width * 4), nullptr, nullptr);
      gtk_window_set_default_icon(pixbuf);
      g_object_unref(pixbuf);
    }
    static const std::string kScheme(kBuiltinScheme);
    WebKitWebContext* web_context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(web_context, kScheme.c_str(), &GtkShell::serve_builtin,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());
    module_loaded_ = load_web_process_module(web_context);
  }

 protected:
  Result<void> create_window_impl(const WindowOptions& options) override {
    auto native = std::make_unique<NativeWindow>();
    native->shell = this;
    native->label = options.label;
    native->reusable = reusable(options);
    if (native->reusable && !spares_.empty()) {
      const SpareView spare = spares_.back();
      spares_.pop_back();
      native->webview = spare.webview;
      native->content = spare.content;
      native->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      set_inner_size(GTK_WINDOW(native->window), options);
      gtk_container_add(GTK_CONTAINER(native->window), GTK_WIDGET(native->webview));
      g_object_unref(native->webview);  // the window holds it now
    } else {
      build_native(*native, options);
    }
    NativeWindow* raw = native.get();
    g_signal_connect(native->window, "destroy", G_CALLBACK(&GtkShell::on_destroy), raw);
    g_signal_connect(native->webview, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), raw);
    g_signal_connect(native->webview, "load-failed", G_CALLBACK(&GtkShell::on_load_failed), raw);
    g_signal_connect(native->webview, "resource-load-started",
                     G_CALLBACK(&GtkShell::on_resource_load_started), raw);
    g_signal_connect(native->webview, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy),
                     raw);
    g_signal_connect(native->webview, "create", G_CALLBACK(&GtkShell::on_create), raw);
    g_signal_connect(native->content,
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(&GtkShell::on_script_message), raw);
    native->print_view = std::make_unique<GtkPrintView>(native->webview);
    // A filtered window's main document is also decided in the web process,
    // before its request leaves; the filter, asked here as before, still hands
    // refused https addresses to the browser.
    if (options.navigation_filter) guard_main_document(native->webview);
    natives_[options.label] = std::move(native);

    const auto& address = options.address;
    std::string url =
        address.kind == WebviewAddress::Kind::kBuiltIn ? builtin_url(address.value) : address.value;
    webkit_web_view_load_uri(raw->webview, url.c_str());
    if (options.visible) {
      gtk_widget_show_all(raw->window);
    } else {
      gtk_widget_show(GTK_WIDGET(raw->webview));
      gtk_widget_realize(raw->window);
    }
    return success();
  }

  // A new window's native parts: its content manager with the bridge, its
  // web view and its window, with the options' settings.
  void build_native(NativeWindow& native, const WindowOptions& options) {
    native.content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(
        native.content, kBridgeHandler, kBridgeWorld);
    add_script(native.content, std::string(bridge_relay_script()), kBridgeWorld);
    for (const auto& script : page_scripts()) add_script(native.content, script, nullptr);

    native.webview = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", native.content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(native.webview);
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
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native.webview));
  }

  static void set_inner_size(GtkWindow* window, const WindowOptions& options) {
    if (options.inner_size) {
      gtk_window_set_default_size(window, static_cast<int>(options.inner_size->width),
                                  static_cast<int>(options.inner_size->height));
    }
  }

  // A hidden window with nothing of its own beyond its size and handlers
  // (a print window): its native parts can serve the next such window.
  static bool reusable(const WindowOptions& options) {
    return !options.visible && !options.title && !options.min_inner_size && !options.centred &&
           !options.user_agent && !options.navigation_filter && !options.quits_on_close;
  }

  void destroy_window_impl(const std::string& label) override {
    auto found = natives_.find(label);
    if (found == natives_.end()) return;
    found->second->print_view->outside_print_call([this, label] {
      auto still = natives_.find(label);
      if (still == natives_.end()) return;
      NativeWindow& native = *still->second;
      if (native.reusable && spares_.size() < kMaxSpareViews && native.print_view->idle()) {
        keep_spare(label);
      } else {
        gtk_widget_destroy(native.window);
      }
    });
  }

  // The window is destroyed; its web view, taken out of it first, stays for
  // the next hidden window, with its web process ended and nothing of its
  // page left.
  void keep_spare(const std::string& label) {
    auto found = natives_.find(label);
    NativeWindow* native = found->second.get();
    const SpareView spare{WEBKIT_WEB_VIEW(g_object_ref(native->webview)), native->content};
    g_signal_handlers_disconnect_by_data(native->window, native);
    g_signal_handlers_disconnect_by_data(native->webview, native);
    g_signal_handlers_disconnect_by_data(native->content, native);
    webkit_web_view_stop_loading(native->webview);
    webkit_web_view_terminate_web_process(native->webview);
    gtk_container_remove(GTK_CONTAINER(native->window), GTK_WIDGET(native->webview));
    gtk_widget_destroy(native->window);
    natives_.erase(found);
    spares_.push_back(spare);
    on_window_gone(label);
  }

  void eval_impl(const std::string& label, const std::string& script) override {
    auto found = natives_.find(label);
    if (found == natives_.end()) return;
    NativeWindow& native = *found->second;
    if (!native.first_page_loaded) {
      native.waiting_scripts.push_back(script);
      return;
    }
    run_page_script(native.webview, script, module_loaded_);
  }

  PrintSteps* print_steps_impl(const std::string& label) override {
    auto found = natives_.find(label);
    return found == natives_.end() ? nullptr : found->second->print_view.get();
  }

  bool post_to_main_impl(std::function<void()> task) override {
    post_to_main_loop(std::move(task));
    return true;
  }

  [[noreturn]] void run_loop_impl() override {
    gtk_main();
    exit(0);
  }

  void quit_loop_impl() override { gtk_main_quit(); }

  [[noreturn]] void restart_impl() override {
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

 private:
  static void add_script(WebKitUserContentManager* content, const std::string& source,
                         const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  static void serve_builtin(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    auto response = serve_embedded_request(*self->context().embedded_files,
                                           webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* native = static_cast<NativeWindow*>(data);
    GtkShell* self = native->shell;
    std::string label = native->label;
    g_signal_handlers_disconnect_by_data(native->webview, native);
    g_signal_handlers_disconnect_by_data(native->content, native);
    g_object_unref(native->content);
    self->natives_.erase(label);
    self->on_window_gone(label);
  }

  // The navigation filter decides where the main document goes. A navigation
  // request does not tell the main document from an embedded frame, and its
  // response comes late or never (an unreachable site gives none). The web
  // view does name its main resource as soon as that resource's load begins,
  // so the filter is asked then; a refused load is stopped at once, before
  // anything of it is shown, and the page that was shown stays. Frames of any
  // host load in place. A redirect of the main resource is decided at its
  // response, or, when it gets none, when it fails. The guard in the web
  // process has already kept a refused main document's request from being
  // sent (its load fails at a marker address); without the guard module the
  // request is cancelled here, after it has left.
  static void on_resource_load_started(WebKitWebView* webview, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer data) {
    if (resource != webkit_web_view_get_main_resource(webview)) return;
    auto* native = static_cast<NativeWindow*>(data);
    native->refused_load.clear();
    if (refuses(native, webkit_uri_request_get_uri(request))) webkit_web_view_stop_loading(webview);
  }

  // Whether the main document's load of `uri` is refused. A load refused
  // already is not put to the filter again, so that its address is handed to
  // the browser once.
  static bool refuses(NativeWindow* native, const char* uri) {
    if (uri == nullptr) return false;
    if (native->refused_load == uri) return true;
    if (native->shell->on_navigation(native->label, uri)) return false;
    native->refused_load = uri;
    return true;
  }

  // A load that failed before it was decided (a redirect to an unreachable
  // site) is decided now; a refused load shows no error page either way. A
  // load the web process refused before sending its request fails at its
  // marker address, which names the refused one.
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*,
                                 gpointer data) {
    auto* native = static_cast<NativeWindow*>(data);
    if (auto refused = refused_address(uri ? uri : "")) {
      (void)refuses(native, refused->c_str());
      return TRUE;
    }
    return refuses(native, uri) ? TRUE : FALSE;
  }

  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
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
        if (!native->refused_load.empty()) {
          native->refused_load.clear();
          break;
        }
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

  // A request for a new window opens none: an address the window may show
  // loads in place, any other goes through the same decision as a navigation.
  static void open_in_place(NativeWindow* native, const char* uri) {
    if (uri == nullptr) return;
    if (native->shell->on_navigation(native->label, uri)) {
      webkit_web_view_load_uri(native->webview, uri);
    }
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* native = static_cast<NativeWindow*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        open_in_place(native,
                      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // Decided already when the load began; a redirect's target is decided
        // here, before the main document is shown.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const char* uri =
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (!refuses(native, uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    open_in_place(static_cast<NativeWindow*>(data),
                  webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* native = static_cast<NativeWindow*>(data);
    GtkShell* self = native->shell;
    Reply answer = make_reply(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
      answer.reject(std::string(kMalformedMessage));
      return TRUE;
    }
    // The text is made here, where the JavaScript value lives, one piece of a
    // long message at a time; the whole message is parsed on a worker.
    char* text = jsc_value_to_string(value);
    auto taken = native->pieces.add(text);
    g_free(text);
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

  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> natives_;
  // Whether the web processes load the program's module (page scripts then
  // run through it).
  bool module_loaded_ = false;
  // Native parts of hidden windows that are gone, for the next ones: WebKit
  // keeps some 20 KiB of every web view it has made until the process ends,
  // so print windows reuse a few web views rather than make one each.
  struct SpareView {
    WebKitWebView* webview;             // one reference, the spare's
    WebKitUserContentManager* content;  // one reference, the spare's
  };
  static constexpr std::size_t kMaxSpareViews = 4;
  std::vector<SpareView> spares_;
};

}  // namespace

Result<std::shared_ptr<Shell>> make_gtk_shell(ShellParts parts, config::AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("failed to initialize GTK: no display could be opened");
  }
  return std::shared_ptr<Shell>(std::make_shared<GtkShell>(std::move(parts), std::move(context)));
}

}  // namespace lumivane::shell::gtk
