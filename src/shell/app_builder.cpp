/*
 * Records the application's parts in parts_. build hands them to the given factory and initialises
 * the services before wrapping the shell in an AppHandle.
 */
#include "shell/app_builder.hpp"

#include "shell/invoke_key.hpp"

namespace lumivane::shell {

AppBuilder::AppBuilder() {
  parts_.invoke_key = make_invoke_key();
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  parts_.command_handler = handler;
  return *this;
}

AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
  parts_.services.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupCallback step) {
  parts_.setup = step;
  return *this;
}

Result<AppHandle> AppBuilder::build(config::AppContext context, ShellFactory make_shell) {
  // parts_ is moved into the factory, so the builder holds moved-from parts after build.
  auto shell = make_shell(std::move(parts_), std::move(context));
  if (!shell) return shell.take_error();
  auto initialized = shell.value()->initialize_services();
  // A service that fails to initialise fails the whole build, and the shell made above is dropped
  // with it.
  if (!initialized) return initialized.take_error();
  return AppHandle(std::move(shell.value()));
}

}  // namespace lumivane::shell
