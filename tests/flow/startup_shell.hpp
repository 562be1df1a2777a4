#pragma once
// A scripted shell assembled as start-up assembles the application: the
// command handler, the link opener, process control and the self-updater in
// this order, and a setup step. The services stay uninitialised, so the update
// task reports to the start page without reaching for the network.

#include <memory>

#include "app/dispatch_command.hpp"
#include "services/opener.hpp"
#include "services/process_control.hpp"
#include "services/updater_service.hpp"
#include "support/scripted_shell.hpp"

namespace lumivane::testing {

inline std::shared_ptr<ScriptedShell> startup_shell(shell::SetupCallback setup = nullptr) {
  shell::ShellParts parts;
  parts.command_handler = &app::dispatch_command;
  parts.services.push_back(std::make_unique<services::Opener>());
  parts.services.push_back(std::make_unique<services::ProcessControl>());
  parts.services.push_back(std::make_unique<services::UpdaterService>());
  parts.setup = setup;
  return ScriptedShell::create(std::move(parts));
}

}  // namespace lumivane::testing
