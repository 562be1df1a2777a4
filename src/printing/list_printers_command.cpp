#include "printing/list_printers_command.hpp"

#include "printing/printer_list.hpp"

namespace lumivane::printing {

runtime::Task<void> list_printers(shell::Reply reply) {
  // The print service's answer may take a while: this holds the worker that
  // runs the task until it comes.
  auto json = list_printers_reply_json();
  if (json) {
    reply.resolve(std::move(*json));
  } else {
    reply.reject(json.take_error().text);
  }
  co_return;
}

}  // namespace lumivane::printing
