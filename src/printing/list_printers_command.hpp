#pragma once
// The "list_printers" command: the installed printers with their default flag.

#include "runtime/runtime.hpp"
#include "shell/reply.hpp"

namespace lumivane::printing {

runtime::Task<void> list_printers(shell::Reply reply);

}  // namespace lumivane::printing
