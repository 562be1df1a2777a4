#include "printing/list_printers_command.hpp"

namespace lumivane::printing {

runtime::Task<void> list_printers(shell::Reply reply) {
  reply.reject("list_printers is not available yet");
  co_return;
}

}  // namespace lumivane::printing
