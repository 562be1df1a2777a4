#pragma once
// Ends the process now with `code`, the way the program ends on its own (an
// exit asked for by a page, the main window closed, an installer started):
// what is buffered on the standard streams is written out first, and nothing
// else runs, no static destructors either, since tasks may still be running
// on the runtime's workers. Safe to call from any thread.

namespace lumivane::os {

[[noreturn]] void end_process(int code);

}  // namespace lumivane::os
