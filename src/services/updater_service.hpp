#pragma once
// The self-updater as a registered service: its state is the "updater" plugin
// settings, from which the update flow and the pages' commands build updaters.

#include <nlohmann/json.hpp>

#include "shell/service.hpp"

namespace lumivane::services {

class UpdaterService final : public shell::Service {
 public:
  std::string_view name() const override { return "updater"; }
  Result<void> initialize(const shell::AppHandle& app, const nlohmann::json& settings) override;
  void handle_command(std::string_view command, shell::PageCall call) override;

  const nlohmann::json& settings() const { return settings_; }

 private:
  nlohmann::json settings_;
};

}  // namespace lumivane::services
