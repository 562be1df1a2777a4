#pragma once
// The main web view's navigation filter: the navigation policy, with the link
// opener for addresses that belong in the system's browser.

#include <string>

#include "shell/shell.hpp"

namespace lumivane::app {

class MainNavigationFilter {
 public:
  explicit MainNavigationFilter(shell::AppHandle app) : app_(std::move(app)) {}
  bool operator()(const std::string& address) const;

 private:
  shell::AppHandle app_;
};

}  // namespace lumivane::app
