#include "printing/print_html_command.hpp"

namespace lumivane::printing {

runtime::Task<void> print_html(shell::PageCall call) {
  call.reply.reject("print_html is not available yet");
  co_return;
}

}  // namespace lumivane::printing
