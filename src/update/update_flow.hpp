#pragma once
// The update flow: once per process start, one detached task asks the
// self-updater for a newer version and, when one is offered, downloads it,
// has its signature verified and its installer started, after which the
// process ends. It reports every step to the start page in the main window as
// guarded page calls; every other outcome ends in the state "ready" with 100,
// which sends the start page on. It never retries and drops every error text.
//
// The task awaits the self-updater without holding a worker: its requests run
// on the updater's network thread, and so do the download's chunk and finish
// callbacks, which only hand scripts to the window shell.

#include <cstdint>
#include <string_view>

#include "runtime/runtime.hpp"
#include "shell/shell.hpp"

namespace lumivane::update {

// What the setup step hands to the task; the task owns both.
struct UpdateTask {
  shell::AppHandle app;
  shell::Window main_window;  // "main", with its web view
};

// Hands the state script (phase and progress) to the window's web view; a
// failed evaluation is ignored.
void push_update_state(const shell::Window& window, std::string_view phase, std::uint8_t progress);
// Hands the progress script to the window's web view; a failed evaluation is
// ignored.
void push_update_progress(const shell::Window& window, std::uint8_t progress);

// The task body; started once, detached, by the setup step.
runtime::Task<void> run_update_flow(UpdateTask task);

}  // namespace lumivane::update
