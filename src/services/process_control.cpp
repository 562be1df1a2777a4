/*
 * Answers the page commands "exit" and "restart" by calling the shell kept at initialize; exit
 * takes an optional integer "code" argument.
 */
#include "services/process_control.hpp"

#include <string>

#include "shell/not_offered.hpp"

namespace lumivane::services {

Result<void> ProcessControl::initialize(const shell::AppHandle& app, const nlohmann::json&) {
  shell_ = app.shell().get();
  return success();
}

void ProcessControl::handle_command(std::string_view command, shell::PageCall call) {
  if (command == "exit") {
    // The code stays 0 when args are not JSON, not an object or have no "code"; a non-integer code
    // is rejected before exiting.
    int code = 0;
    if (const auto* args = std::get_if<nlohmann::json>(&call.args)) {
      if (args->is_object() && args->contains("code")) {
        const auto& value = (*args)["code"];
        if (!value.is_number_integer()) {
          return call.reply.reject(
              "invalid args `code` for command `exit`: invalid type, expected i32");
        }
        code = value.get<int>();
      }
    }
    shell_->exit(code);
  }
  if (command == "restart") shell_->restart();
  shell::reject_not_offered(call.reply, name(), command);
}

}  // namespace lumivane::services
