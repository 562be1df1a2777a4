#pragma once
// Process control: pages may end or restart the program.

#include "shell/service.hpp"
#include "shell/shell.hpp"

namespace lumivane::services {

class ProcessControl final : public shell::Service {
 public:
  std::string_view name() const override { return "process"; }
  Result<void> initialize(const shell::AppHandle& app, const nlohmann::json& settings) override;
  void handle_command(std::string_view command, shell::PageCall call) override;

 private:
  shell::Shell* shell_ = nullptr;
};

}  // namespace lumivane::services
