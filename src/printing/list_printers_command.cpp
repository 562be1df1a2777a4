#include "printing/list_printers_command.hpp"

#include "os/print_limits.hpp"
#include "printing/printer_list.hpp"
#include "runtime/blocking.hpp"

namespace lumivane::printing {

runtime::Task<void> list_printers(shell::Reply reply) {
  // The print service's answer may take a while: the query waits on the
  // blocking threads, and its limit counts from the call's arrival.
  const auto deadline = os::RequestDeadline::from_now(os::print_limits().printer_request);
  auto json =
      co_await runtime::run_blocking([deadline] { return list_printers_reply_json(deadline); });
  if (json) {
    reply.resolve(std::move(*json));
  } else {
    reply.reject(json.take_error().text);
  }
}

}  // namespace lumivane::printing
