#pragma once
// A platform service registered with the application under a fixed name; its
// page commands are addressed as "plugin:<name>|<command>".

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lumivane::shell {

class AppHandle;
struct PageCall;

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Called once while the application is built, with the service's section of
  // the plugin settings (null when there is none).
  virtual Result<void> initialize(const AppHandle& app, const nlohmann::json& settings) = 0;
  // An admitted page command of this service; `command` is the part after "|".
  // Must answer through call.reply exactly once.
  virtual void handle_command(std::string_view command, PageCall call) = 0;
  // Scripts the service installs in every page.
  virtual std::vector<std::string> page_scripts() const { return {}; }
};

}  // namespace lumivane::shell
