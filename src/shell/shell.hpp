#pragma once
// The window shell's backend-neutral core: windows by label, the hand-over to
// the main thread, page-load and navigation events, the command bridge and the
// services. A backend (GTK + WebKitGTK, or the scripted shell of the tests)
// supplies the few platform hooks, the protected *_impl functions, and raises
// the protected on_* events from the main thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "config/app_context.hpp"
#include "shell/page_call.hpp"
#include "shell/print_steps.hpp"
#include "shell/service.hpp"
#include "shell/window.hpp"
#include "shell/window_options.hpp"

namespace lumivane::shell {

class AppHandle;

// Offered every admitted application command (one without the "plugin:"
// prefix); true when it took the call.
using CommandHandler = bool (*)(PageCall call);
// Runs once at the event loop's first ready event.
using SetupCallback = Result<void> (*)(const AppHandle& app);

// What the application builder recorded, handed to the backend's build.
struct ShellParts {
  std::string invoke_key;
  CommandHandler command_handler = nullptr;
  std::vector<std::unique_ptr<Service>> services;
  SetupCallback setup = nullptr;
};

class Shell;
// Makes a window shell backend on the calling (main) thread; fails when the
// platform cannot host one (no display, for instance).
using ShellFactory = Result<std::shared_ptr<Shell>> (*)(ShellParts parts,
                                                        config::AppContext context);

inline constexpr std::string_view kSendToMainFailed = "failed to send message to the webview";

class Shell : public std::enable_shared_from_this<Shell> {
 public:
  Shell(ShellParts parts, config::AppContext context);
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Initialises the services in their order, each with its plugin settings.
  Result<void> initialize_services();

  // ---- Any thread ----
  // Builds a window with one web view. On the main thread the window exists
  // when this returns; elsewhere the request is accepted and the window comes
  // into being on the main thread afterwards (a failure there drops the
  // options, handlers included).
  Result<Window> build_window(WindowOptions options);
  std::optional<Window> get_window(std::string_view label);
  // Hands `task` to the main thread, in order; fails once the event loop no
  // longer takes work.
  Result<void> run_on_main(std::function<void()> task);
  // Runs `call` on the main thread with the print steps of the window's web
  // view; when the window is gone by then, the call is dropped unrun.
  Result<void> run_on_main_with_print_steps(std::string label,
                                            std::function<void(PrintSteps&)> call);
  void eval(std::string label, std::string script);
  void destroy_window(std::string label);
  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  const config::AppContext& context() const { return context_; }
  const std::string& invoke_key() const { return parts_.invoke_key; }
  Service* find_service(std::string_view name) const;
  // Page scripts of the bridge and of the services, installed in every page.
  std::vector<std::string> page_scripts() const;

  // Runs before the program ends on its own (an installer start, a restart).
  void cleanup_before_exit();
  [[noreturn]] void exit(int code);
  [[noreturn]] void restart();

  // Hands the main thread to the event loop; the loop's first ready event
  // runs the setup step once. Never returns.
  [[noreturn]] void run(AppHandle handle);

 protected:
  // ---- Events from the backend, on the main thread ----
  // Only a backend raises these: they are its own, never the program's.
  void on_ready(const AppHandle& app);
  void on_page_load(const std::string& label, const std::string& address, PageLoadEvent event);
  // The address of the page that now owns the web view (its load committed).
  void on_committed(const std::string& label, const std::string& address);
  // Whether the main document of `label` may navigate to `address`.
  bool on_navigation(const std::string& label, const std::string& address);
  // A message from a page's bridge script: its invoke key, the command and the
  // arguments; `reply` answers the page's promise.
  void on_page_message(const std::string& label, std::string_view key, std::string command,
                       CallArgs args, Reply reply);
  // A message from a page's bridge script as it arrived: its JSON text, not
  // yet read, in the pieces it came in. A short text is read here and now; a
  // long one (a document to print) is read on a worker of the runtime, so
  // that it holds up nothing here, and the call it carries then goes on on
  // the main thread as above, judged by the address the window's page had
  // when the message came. Calls are independent: a short message that came
  // later may be dispatched before a long one that is still being read.
  void on_page_message_text(const std::string& label, std::vector<std::string> text, Reply reply);
  // The window is gone (destroyed by the program or closed by the user).
  void on_window_gone(const std::string& label);

  virtual Result<void> create_window_impl(const WindowOptions& options) = 0;
  virtual void destroy_window_impl(const std::string& label) = 0;
  virtual void eval_impl(const std::string& label, const std::string& script) = 0;
  virtual PrintSteps* print_steps_impl(const std::string& label) = 0;
  // Queues `task` for the main thread, after everything queued before it.
  virtual bool post_to_main_impl(std::function<void()> task) = 0;
  [[noreturn]] virtual void run_loop_impl() = 0;
  virtual void quit_loop_impl() = 0;
  [[noreturn]] virtual void restart_impl() = 0;

  void stop_accepting_work();
  // The thread that runs the event loop, where it is not the constructing one.
  void set_main_thread(std::thread::id id) { main_thread_ = id; }

 private:
  struct WindowRecord {
    NavigationFilter navigation_filter;
    PageLoadHandler page_load_handler;
    std::string committed_address;
    bool created = false;
    bool quits_on_close = false;
  };

  // Fills in the window's record from `options` and creates the window (main
  // thread); a window that fails to come into being takes its record along.
  Result<void> create_on_main(const WindowOptions& options);
  // The address the calling window's page committed to; when the window is
  // gone the call is rejected and there is none.
  std::optional<std::string> caller_address(const std::string& label, const Reply& reply);
  void handle_page_message(const std::string& label, const std::string& address,
                           std::string_view key, std::string command, CallArgs args, Reply reply);
  void run_plugin_command(PageCall call);
  void run_core_command(std::string_view group, std::string_view name, const PageCall& call);

  ShellParts parts_;
  config::AppContext context_;
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  bool accepting_ = true;
  bool setup_done_ = false;
};

// The application as a page call or a task sees it: cheap to copy and safe to
// use from any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}

  Result<Window> build_window(WindowOptions options) const {
    return shell_->build_window(std::move(options));
  }
  std::optional<Window> get_window(std::string_view label) const {
    return shell_->get_window(label);
  }
  Result<void> run_on_main(std::function<void()> task) const {
    return shell_->run_on_main(std::move(task));
  }
  Result<void> run_on_main_with_print_steps(const Window& window,
                                            std::function<void(PrintSteps&)> call) const {
    return shell_->run_on_main_with_print_steps(window.label(), std::move(call));
  }
  const config::AppContext& context() const { return shell_->context(); }
  // The registered service of that name and type; its absence is a broken
  // invariant and ends the process.
  template <class S>
  S& service(std::string_view name) const;
  void cleanup_before_exit() const { shell_->cleanup_before_exit(); }
  [[noreturn]] void exit(int code) const { shell_->exit(code); }
  [[noreturn]] void restart() const { shell_->restart(); }
  const std::shared_ptr<Shell>& shell() const { return shell_; }

 private:
  std::shared_ptr<Shell> shell_;
};

[[noreturn]] void missing_service(std::string_view name);

template <class S>
S& AppHandle::service(std::string_view name) const {
  auto* found = dynamic_cast<S*>(shell_->find_service(name));
  if (found == nullptr) missing_service(name);
  return *found;
}

}  // namespace lumivane::shell
