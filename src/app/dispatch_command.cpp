#include "app/dispatch_command.hpp"

#include <string_view>

#include "printing/list_printers_command.hpp"
#include "printing/print_html_command.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::app {

bool dispatch_command(shell::PageCall call) {
  std::string_view name = call.command;
  if (name.size() == 10 && name == "print_html") {
    runtime::spawn_detached(printing::print_html(std::move(call)));
    return true;
  }
  if (name.size() == 13 && name == "list_printers") {
    // Only the reply goes on; the arguments are never looked at.
    runtime::spawn_detached(printing::list_printers(std::move(call.reply)));
    return true;
  }
  return false;
}

}  // namespace lumivane::app
