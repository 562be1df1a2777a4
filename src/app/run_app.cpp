/*
 * Registers the command handler, three services and the setup step on an application builder. It
 * then builds the application context on a dedicated thread, builds the application with the given
 * shell factory and gives control to the shell's event loop. A failure to start the context
 * thread, or to build the application, ends the process through fatal_exit.
 */
#include "app/run_app.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/dispatch_command.hpp"
#include "app/setup_app.hpp"
#include "config/app_context.hpp"
#include "os/fatal_exit.hpp"
#include "os/thread.hpp"
#include "services/opener.hpp"
#include "services/process_control.hpp"
#include "services/updater_service.hpp"
#include "shell/app_builder.hpp"

namespace lumivane::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr char kContextThreadName[] = "app-context";

}  // namespace

void run_app(shell::ShellFactory make_shell) {
  shell::AppBuilder builder;
  builder.command_handler(&dispatch_command);
  builder.service(std::make_unique<services::Opener>());
  builder.service(std::make_unique<services::ProcessControl>());
  builder.service(std::make_unique<services::UpdaterService>());
  builder.setup(&setup_app);

  // The context is built on a thread of its own with an 8 MiB stack; start-up
  // waits for it.
  auto slot = std::make_shared<std::optional<config::AppContext>>();
  // The lambda may take the embedded files by reference because the call does not return until the
  // thread has run it; the slot is shared so it outlives the lambda.
  auto started = os::run_on_thread_and_wait(kContextThreadStack, kContextThreadName,
                                            [slot, &files = config::embedded_start_page_files()] {
                                              *slot = config::build_app_context(files);
                                            });
  if (!started) {
    os::fatal_exit("unable to create thread with 8MiB stack: " + started.error().text);
  }
  // value() assumes the thread filled the slot; the slot is released right after the move, so the
  // context lives only in `context`.
  config::AppContext context = std::move(slot->value());
  slot.reset();

  auto app = builder.build(std::move(context), make_shell);
  if (!app) os::fatal_exit("error while running Lumivane: " + app.error().text);
  app->shell()->run(*app);
}

}  // namespace lumivane::app
