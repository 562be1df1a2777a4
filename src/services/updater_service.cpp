#include "services/updater_service.hpp"

#include <string>

#include "shell/page_call.hpp"

namespace lumivane::services {

Result<void> UpdaterService::initialize(const shell::AppHandle&, const nlohmann::json& settings) {
  if (!settings.is_object()) return make_error("the updater has no settings");
  settings_ = settings;
  return success();
}

void UpdaterService::handle_command(std::string_view command, shell::PageCall call) {
  call.reply.reject("plugin:updater|" + std::string(command) + " is not available yet");
}

}  // namespace lumivane::services
