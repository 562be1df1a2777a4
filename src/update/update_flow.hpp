#pragma once
// The update flow: one check for a newer version at every start, reported to
// the start page.

#include "runtime/runtime.hpp"
#include "shell/shell.hpp"

namespace lumivane::update {

struct UpdateTask {
  shell::AppHandle app;
  shell::Window main_window;
};

runtime::Task<void> run_update_flow(UpdateTask task);

}  // namespace lumivane::update
