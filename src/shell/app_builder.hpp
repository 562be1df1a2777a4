#pragma once
// Assembles the application: command handler, services in order, setup step;
// then builds it on the platform's window shell.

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

  // Creates the event loop on the calling (main) thread and initialises the
  // services; an error carries a debug text.
  Result<AppHandle> build(config::AppContext context);

 private:
  ShellParts parts_;
};

// The platform's window shell (GTK + WebKitGTK here), made on the main thread.
Result<std::shared_ptr<Shell>> create_platform_shell(ShellParts parts, config::AppContext context);

}  // namespace lumivane::shell
