#pragma once
// Assembles the application: command handler, services in order, setup step;
// then builds it on the window shell backend that the program's entry point
// hands in (GTK + WebKitGTK in the client, the scripted shell in tests).

#include <memory>
#include <vector>

#include "base/result.hpp"
#include "config/app_context.hpp"
#include "shell/shell.hpp"

namespace lumivane::shell {

class AppBuilder {
 public:
  // Starts with this shell's defaults, among them a fresh invoke key.
  AppBuilder();

  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& service(std::unique_ptr<Service> service);
  AppBuilder& setup(SetupCallback step);

  // Makes the backend on the calling (main) thread with the recorded parts and
  // initialises the services; an error carries a debug text.
  Result<AppHandle> build(config::AppContext context, ShellFactory make_shell);

 private:
  ShellParts parts_;
};

}  // namespace lumivane::shell
