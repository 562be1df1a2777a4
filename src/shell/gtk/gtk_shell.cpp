// The GTK 3 + WebKitGTK window shell.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_builder.hpp"
#include "shell/bridge_script.hpp"
#include "shell/builtin_origin.hpp"
#include "shell/embedded_protocol.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_print_view.hpp"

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
};

void evaluate(WebKitWebView* webview, const std::string& script) {
  webkit_web_view_evaluate_javascript(webview, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A page's pending reply, released on the main thread.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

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
  }

 protected:
  Result<void> create_window_impl(const WindowOptions& options) override {
    auto native = std::make_unique<NativeWindow>();
    native->shell = this;
    native->label = options.label;

    native->content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(
        native->content, kBridgeHandler, kBridgeWorld);
    add_script(native->content, std::string(bridge_relay_script()), kBridgeWorld);
    for (const auto& script : page_scripts()) add_script(native->content, script, nullptr);

    native->webview = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", native->content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(native->webview);
    if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());

    native->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(native->window);
    if (options.title) gtk_window_set_title(window, options.title->c_str());
    if (options.inner_size) {
      gtk_window_set_default_size(window, static_cast<int>(options.inner_size->width),
                                  static_cast<int>(options.inner_size->height));
    }
    if (options.min_inner_size) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(options.min_inner_size->width);
      geometry.min_height = static_cast<int>(options.min_inner_size->height);
      gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (options.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native->webview));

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

  void destroy_window_impl(const std::string& label) override {
    auto found = natives_.find(label);
    if (found == natives_.end()) return;
    found->second->print_view->outside_print_call([this, label] {
      auto still = natives_.find(label);
      if (still != natives_.end()) gtk_widget_destroy(still->second->window);
    });
  }

  void eval_impl(const std::string& label, const std::string& script) override {
    auto found = natives_.find(label);
    if (found == natives_.end()) return;
    NativeWindow& native = *found->second;
    if (!native.first_page_loaded) {
      native.waiting_scripts.push_back(script);
      return;
    }
    evaluate(native.webview, script);
  }

  NativeWebView* native_webview_impl(const std::string& label) override {
    auto found = natives_.find(label);
    return found == natives_.end() ? nullptr : found->second->print_view.get();
  }

  bool post_to_main_impl(std::function<void()> task) override {
    // One mechanism only, at one priority, so tasks keep their order.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
  }

  [[noreturn]] void run_loop_impl() override {
    gtk_main();
    stop_accepting_work();
    std::fflush(nullptr);
    _exit(0);
  }

  void quit_loop_impl() override { gtk_main_quit(); }

  [[noreturn]] void restart_impl() override {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < all.size();) {
      auto end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      args.emplace_back(all.substr(start, end - start));
      start = end + 1;
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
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
  // so the filter is asked then; a refused load is stopped at once (its
  // request is cancelled with it), before anything of it is shown, and the
  // page that was shown stays. Frames of any host load in place. A redirect of
  // the main resource is decided at its response, or, when it gets none, when
  // it fails.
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
  // site) is decided now; a refused load shows no error page either way.
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*,
                                 gpointer data) {
    return refuses(static_cast<NativeWindow*>(data), uri) ? TRUE : FALSE;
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
            evaluate(webview, script);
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
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    std::weak_ptr<Shell> weak = self->weak_from_this();
    Reply answer([weak, pending](bool ok, std::string body) {
      auto shell = weak.lock();
      if (!shell) return;
      (void)shell->run_on_main([pending, ok, body = std::move(body)] {
        if (ok) {
          JSCValue* result = jsc_value_new_string(pending->context, body.c_str());
          webkit_script_message_reply_return_value(pending->reply, result);
          g_object_unref(result);
        } else {
          webkit_script_message_reply_return_error_message(pending->reply, body.c_str());
        }
      });
    });

    nlohmann::json message;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message = nlohmann::json::parse(text, nullptr, false);
      g_free(text);
    }
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
      answer.reject("malformed command message");
      return TRUE;
    }
    // A key that is not a text is no key: the call is refused, not read.
    std::string key;
    if (auto found = message.find("key"); found != message.end() && found->is_string()) {
      key = found->get<std::string>();
    }
    std::string command = message["cmd"].get<std::string>();
    CallArgs args = nlohmann::json::object();
    if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
      std::vector<std::uint8_t> raw;
      for (const auto& b : *bytes) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
          answer.reject("malformed command message");
          return TRUE;
        }
        raw.push_back(b.get<std::uint8_t>());
      }
      args = std::move(raw);
    } else if (auto found = message.find("args"); found != message.end()) {
      args = *found;
    }
    self->on_page_message(native->label, key, std::move(command), std::move(args),
                          std::move(answer));
    return TRUE;
  }

  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> natives_;
};

}  // namespace
}  // namespace lumivane::shell::gtk

namespace lumivane::shell {

Result<std::shared_ptr<Shell>> create_platform_shell(ShellParts parts, config::AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("failed to initialize GTK: no display could be opened");
  }
  return std::shared_ptr<Shell>(
      std::make_shared<gtk::GtkShell>(std::move(parts), std::move(context)));
}

}  // namespace lumivane::shell
