#pragma once
// The link opener: hands addresses and paths to the system's default handler.

#include <string>

#include "config/access_rules.hpp"
#include "shell/service.hpp"

namespace lumivane::services {

class Opener final : public shell::Service {
 public:
  std::string_view name() const override { return "opener"; }
  Result<void> initialize(const shell::AppHandle& app, const nlohmann::json& settings) override;
  void handle_command(std::string_view command, shell::PageCall call) override;
  std::vector<std::string> page_scripts() const override;

  // Opens `address` with the system's default handler, naming no application.
  Result<void> open_url(const std::string& address) const;
  // Shows the item at `path` in the file manager.
  Result<void> reveal_item_in_dir(const std::string& path) const;

 private:
  const config::AccessRules* rules_ = nullptr;
};

// Whether `address` matches one of the opener's allowed "url" patterns, read as
// wildcard patterns ("*" stands for any run of characters).
bool opener_scope_allows(const nlohmann::json& allow_entries, const std::string& address);

}  // namespace lumivane::services
