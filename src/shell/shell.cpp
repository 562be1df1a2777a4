/*
 * Keeps one record per window label in a map guarded by a single mutex, and routes creation,
 * script evaluation, printing and destruction through run_on_main so the backend's *_impl hooks
 * run on the main thread. A record is inserted before its window exists, marked created once
 * create_window_impl succeeds, and removed when creation fails, when a destroy comes before
 * creation, or when the backend reports the window gone. Page messages go through caller_address,
 * then the invoke-key check and decide_page_call, and end at the application command handler, a
 * named service or the core commands. Handlers are copied out of the map under the lock and called
 * after releasing it.
 */
#include "shell/shell.hpp"

#include <asio/post.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "os/end_process.hpp"
#include "os/fatal_exit.hpp"
#include "runtime/runtime.hpp"
#include "shell/bridge_decision.hpp"
#include "shell/bridge_message.hpp"
#include "shell/bridge_script.hpp"
#include "shell/core_commands.hpp"
#include "shell/plugin_command.hpp"

namespace lumivane::shell {

Shell::Shell(ShellParts parts, config::AppContext context)
    : parts_(std::move(parts)),
      context_(std::move(context)),
      main_thread_(std::this_thread::get_id()) {}

Shell::~Shell() = default;

// Stops at the first service whose initialize fails and returns that error prefixed with the
// plugin's name; services after it are not initialized. The Shell must be owned by a shared_ptr,
// since shared_from_this is called here.
Result<void> Shell::initialize_services() {
  AppHandle handle(shared_from_this());
  for (auto& service : parts_.services) {
    const auto& settings = context_.config.plugins;
    auto found = settings.find(std::string(service->name()));
    // A static null JSON value gives a service without a settings section a reference that
    // outlives the call.
    static const nlohmann::json kNone;
    auto initialized = service->initialize(handle, found == settings.end() ? kNone : found->second);
    if (!initialized) {
      return make_error("plugin " + std::string(service->name()) +
                        " failed to initialize: " + initialized.error().text);
    }
  }
  return success();
}

Result<Window> Shell::build_window(WindowOptions options) {
  // The label is copied first because options may be moved into the posted task, while the label
  // is still needed for the returned Window.
  std::string label = options.label;
  {
    // Reserving the label under the lock makes a second build with the same label fail at once,
    // even while the first is still waiting for creation on the main thread.
    std::lock_guard lock(mutex_);
    if (windows_.contains(label)) {
      return make_error("a window with label `" + label + "` already exists");
    }
    windows_.emplace(label, WindowRecord{});
  }
  // On the main thread the window is created directly and its error returned; from another thread
  // only the posting can fail here.
  if (is_main_thread()) {
    auto created = create_on_main(options);
    if (!created) return created.take_error();
  } else {
    auto self = shared_from_this();
    auto posted = run_on_main([self, options = std::move(options)] {
      // A failure here drops the window's record, handlers included; there is
      // no one left to tell.
      (void)self->create_on_main(options);
    });
    // The task could not be posted, so the reserved record is removed and the label can be used
    // again.
    if (!posted) {
      std::lock_guard lock(mutex_);
      windows_.erase(label);
      return posted.take_error();
    }
  }
  // The Window carries only the label; off the main thread it may name a window not yet created,
  // or one whose creation later fails.
  return Window(shared_from_this(), std::move(label));
}

Result<void> Shell::create_on_main(const WindowOptions& options) {
  {
    std::lock_guard lock(mutex_);
    // A destroy_window that ran first has removed the record, so creation is skipped and reported
    // as success.
    auto found = windows_.find(options.label);
    // Destroyed before it came into being.
    if (found == windows_.end()) return success();
    found->second.navigation_filter = options.navigation_filter;
    found->second.page_load_handler = options.page_load_handler;
    found->second.quits_on_close = options.quits_on_close;
  }
  // The lock is released around create_window_impl so the backend code it runs is not under
  // mutex_; the record is looked up again afterwards because it may have been removed meanwhile.
  auto created = create_window_impl(options);
  std::lock_guard lock(mutex_);
  auto found = windows_.find(options.label);
  // The record vanished during creation: nothing is left to mark, and the creation result is
  // returned as is.
  if (found == windows_.end()) return created;
  if (created) {
    found->second.created = true;
  } else {
    // The handlers, and what they hold, go with the unfinished window.
    windows_.erase(found);
  }
  return created;
}

// Only checks that a record exists, so a window still waiting for creation on the main thread is
// returned too.
std::optional<Window> Shell::get_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (!windows_.contains(label)) return std::nullopt;
  return Window(shared_from_this(), std::string(label));
}

// A shell whose accepting_ flag was cleared by stop_accepting_work and a failed post give the same
// kSendToMainFailed error; the post itself happens outside the lock.
Result<void> Shell::run_on_main(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!accepting_) return make_error(std::string(kSendToMainFailed));
  }
  if (!post_to_main_impl(std::move(task))) return make_error(std::string(kSendToMainFailed));
  return success();
}

Result<void> Shell::run_on_main_with_print_steps(std::string label,
                                                 std::function<void(PrintSteps&)> call) {
  auto self = shared_from_this();
  // The task holds the shell alive through self and looks the window up by label only when it
  // runs, so a window destroyed before then yields no print steps.
  return run_on_main([self, label = std::move(label), call = std::move(call)]() mutable {
    if (auto* webview = self->print_steps_impl(label)) call(*webview);
    // A window gone by now: the call is dropped unrun, with what it holds.
    call = nullptr;
  });
}

void Shell::eval(std::string label, std::string script) {
  auto self = shared_from_this();
  (void)run_on_main([self, label = std::move(label), script = std::move(script)] {
    self->eval_impl(label, script);
  });
}

void Shell::destroy_window(std::string label) {
  auto self = shared_from_this();
  // On the main thread, a record not yet created is simply erased, which makes a pending
  // create_on_main skip creation; a created window goes to destroy_window_impl, and its record
  // stays until on_window_gone removes it.
  auto posted = run_on_main([self, label] {
    bool created = false;
    {
      std::lock_guard lock(self->mutex_);
      auto found = self->windows_.find(label);
      if (found == self->windows_.end()) return;
      created = found->second.created;
      if (!created) self->windows_.erase(found);
    }
    if (created) self->destroy_window_impl(label);
  });
  // When posting fails, the record is erased from this thread at once, whether or not its window
  // was created.
  if (!posted) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
  }
}

void Shell::on_window_gone(const std::string& label) {
  // The record is moved out and erased under the lock; a window built with quits_on_close then
  // asks the backend to quit the loop.
  WindowRecord gone;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    gone = std::move(found->second);
    windows_.erase(found);
  }
  // `gone` releases its handlers here, outside the lock.
  if (gone.quits_on_close) quit_loop_impl();
}

// Linear search in registration order; the first service with a matching name wins.
Service* Shell::find_service(std::string_view name) const {
  for (const auto& service : parts_.services) {
    if (service->name() == name) return service.get();
  }
  return nullptr;
}

// The bridge script, built with the invoke key, comes first, then each service's scripts in
// service order.
std::vector<std::string> Shell::page_scripts() const {
  std::vector<std::string> scripts{bridge_page_script(parts_.invoke_key)};
  for (const auto& service : parts_.services) {
    for (auto& script : service->page_scripts()) scripts.push_back(std::move(script));
  }
  return scripts;
}

void Shell::stop_accepting_work() {
  std::lock_guard lock(mutex_);
  accepting_ = false;
}

void Shell::cleanup_before_exit() {
  // The program is about to hand over to an installer or to restart itself.
  // Nothing the shell holds needs releasing before the process ends, and until
  // it does the windows keep working: an installer that then fails to start
  // leaves the program running as before.
  std::fflush(nullptr);
}

void Shell::exit(int code) {
  // Clearing accepting_ first makes later run_on_main calls fail instead of posting work before
  // the process ends.
  stop_accepting_work();
  os::end_process(code);
}

void Shell::restart() {
  cleanup_before_exit();
  restart_impl();
  std::abort();  // restart_impl does not return
}

void Shell::run(AppHandle handle) {
  // main_thread_ is reset to the caller, since the loop may run on a thread other than the
  // constructor's; on_ready is posted before the loop starts so it runs once the loop processes
  // tasks.
  main_thread_ = std::this_thread::get_id();
  auto self = shared_from_this();
  (void)run_on_main([self, handle] { self->on_ready(handle); });
  run_loop_impl();
  std::abort();  // run_loop_impl does not return
}

void Shell::on_ready(const AppHandle& app) {
  // setup_done_ ignores any later ready event, and the setup pointer is cleared by exchange before
  // the call, so it can run only once; a failing setup ends the process with the error text.
  if (setup_done_) return;
  setup_done_ = true;
  // The built-in files need no set-up; then the setup step, once.
  if (parts_.setup == nullptr) return;
  auto setup = std::exchange(parts_.setup, nullptr);
  auto result = setup(app);
  if (!result) {
    os::fatal_exit("Failed to setup app: error encountered during setup hook: " +
                   result.error().text);
  }
}

void Shell::on_page_load(const std::string& label, const std::string& address,
                         PageLoadEvent event) {
  // The handler is copied out and called after the lock is released, so a handler that builds,
  // finds or destroys windows does not block on mutex_.
  PageLoadHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    handler = found->second.page_load_handler;
  }
  if (handler) handler(Window(shared_from_this(), label), address, event);
}

void Shell::on_committed(const std::string& label, const std::string& address) {
  // Stores the address that caller_address later uses to judge page calls from this window; events
  // for unknown labels are ignored.
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  if (found != windows_.end()) found->second.committed_address = address;
}

bool Shell::on_navigation(const std::string& label, const std::string& address) {
  // Unknown windows and windows without a filter allow every navigation.
  NavigationFilter filter;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return true;
    filter = found->second.navigation_filter;
  }
  return filter ? filter(address) : true;
}

namespace {

constexpr std::string_view kCallerGone = "the calling window is gone";

// A message up to this size is read on the main thread as it comes, in a few
// microseconds; a longer one on a worker.
constexpr std::size_t kMessageReadHere = 64 * 1024;

// A single piece is returned as it is; otherwise one string of the precomputed total size is
// built, each piece being emptied as it is appended so its memory goes early.
std::string join(std::vector<std::string> pieces, std::size_t size) {
  if (pieces.size() == 1) return std::move(pieces.front());
  std::string whole;
  whole.reserve(size);
  for (auto& piece : pieces) whole.append(std::exchange(piece, {}));
  return whole;
}

}  // namespace

// Rejects the reply itself when the window is gone, so callers only return on nullopt.
std::optional<std::string> Shell::caller_address(const std::string& label, const Reply& reply) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) {
    reply.reject(std::string(kCallerGone));
    return std::nullopt;
  }
  return found->second.committed_address;
}

void Shell::on_page_message(const std::string& label, std::string_view key, std::string command,
                            CallArgs args, Reply reply) {
  auto found = caller_address(label, reply);
  if (!found) return;
  std::string address = std::move(*found);
  handle_page_message(label, address, key, std::move(command), std::move(args), std::move(reply));
}

void Shell::on_page_message_text(const std::string& label, std::vector<std::string> text,
                                 Reply reply) {
  auto found = caller_address(label, reply);
  if (!found) return;
  std::string address = std::move(*found);
  // The total over all pieces picks the path: a message of 65536 bytes (64 * 1024) is still parsed
  // here, and one of 65537 bytes goes to the runtime pool.
  std::size_t size = 0;
  for (const auto& piece : text) size += piece.size();
  if (size <= kMessageReadHere) {
    auto message = parse_bridge_message(join(std::move(text), size));
    // A parse error rejects the page's promise with the parser's own text.
    if (!message) {
      reply.reject(message.take_error().text);
      return;
    }
    handle_page_message(label, address, message->key, std::move(message->command),
                        std::move(message->args), std::move(reply));
    return;
  }
  // The address is captured now, so the call is judged by the page committed when the message
  // came, even if the window navigates while the worker parses.
  auto self = shared_from_this();
  asio::post(runtime::pool(), [self, label, address = std::move(address), text = std::move(text),
                               size, reply = std::move(reply)]() mutable {
    // The text is joined, read and released here, off the main thread.
    auto message = parse_bridge_message(join(std::move(text), size));
    if (!message) {
      reply.reject(message.take_error().text);
      return;
    }
    (void)self->run_on_main([self, label = std::move(label), address = std::move(address),
                             message = std::move(*message), reply = std::move(reply)]() mutable {
      {
        // The window is checked again on the main thread, since it may have gone while the worker
        // parsed the text.
        std::lock_guard lock(self->mutex_);
        if (!self->windows_.contains(label)) {
          reply.reject(std::string(kCallerGone));
          return;
        }
      }
      self->handle_page_message(label, address, message.key, std::move(message.command),
                                std::move(message.args), std::move(reply));
    });
  });
}

void Shell::handle_page_message(const std::string& label, const std::string& address,
                                std::string_view key, std::string command, CallArgs args,
                                Reply reply) {
  // The key is checked before any access rule, so a message without this process's invoke key is
  // rejected whatever its command.
  if (key != parts_.invoke_key) {
    reply.reject("the call does not carry this program's invoke key");
    return;
  }
  const auto& rules = context_.access;
  // The command is weighed against the access rules, the manifest flag, the committed address and
  // the label; the contexts that admitted it travel with the call.
  auto decision =
      decide_page_call(rules.rules, rules.app_manifest_present, command, address, label);
  PageCall call{std::move(command), std::move(args), Window(shared_from_this(), label),
                std::move(reply), std::move(decision.contexts)};
  switch (decision.kind) {
    case BridgeDecision::Kind::kReject:
      call.reply.reject(std::move(decision.rejection));
      return;
    case BridgeDecision::Kind::kDispatchApplication: {
      // The name and a reply copy are taken before call is moved away. Copies share one answer, so
      // rejecting through the copy reaches the page when the handler is absent or returns false,
      // and does nothing if the handler already answered.
      auto name = call.command;
      auto reply_copy = call.reply;
      if (parts_.command_handler == nullptr || !parts_.command_handler(std::move(call))) {
        reply_copy.reject(command_not_found_text(name));
      }
      return;
    }
    case BridgeDecision::Kind::kRunPlugin:
      run_plugin_command(std::move(call));
      return;
  }
}

void Shell::run_plugin_command(PageCall call) {
  // The bridge's decision sent only plugin commands here.
  auto [group, name] = parse_plugin_command(call.command).value_or(PluginCommand{});
  // A service with the group's name takes the text after the bar, so it is looked up before the
  // core groups; any other group goes to the core commands.
  if (auto* service = find_service(group)) {
    service->handle_command(name, std::move(call));
    return;
  }
  run_core_command(group, name, call);
}

void Shell::run_core_command(std::string_view group, std::string_view name, const PageCall& call) {
  // Only the reply is passed on; core commands answer from the app context alone.
  answer_core_command(context_, group, name, call.reply);
}

// Reached from AppHandle::service when no service has that name, or the one found is not of the
// requested type.
[[noreturn]] void missing_service(std::string_view name) {
  os::fatal_exit("state not managed for service `" + std::string(name) + "`");
}

// Both forward the label only, so the work is posted to the main thread and acts on whatever
// window holds that label when it runs.
void Window::eval(std::string script) const {
  shell_->eval(label_, std::move(script));
}

void Window::destroy() const {
  shell_->destroy_window(label_);
}

}  // namespace lumivane::shell
