#include "update/update_flow.hpp"

namespace lumivane::update {

runtime::Task<void> run_update_flow(UpdateTask task) {
  // No update is offered yet: the start page moves on.
  task.main_window.eval(
      "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(\"ready\", 100); }");
  co_return;
}

}  // namespace lumivane::update
