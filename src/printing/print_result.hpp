#pragma once
// The outcome of one print and the channel that carries it from the print
// job's steps back to the waiting print command. Each call has its own
// channel of capacity 1; every sender sends without waiting, so a message
// that finds the channel full or its receiver gone is dropped.

#include <cstddef>

#include "base/result.hpp"
#include "runtime/channel.hpp"

namespace lumivane::printing {

// Success, or the error text the page's call is rejected with.
using PrintResult = Result<void>;
using PrintResultSender = runtime::Sender<PrintResult>;
using PrintResultReceiver = runtime::Receiver<PrintResult>;

inline constexpr std::size_t kPrintResultCapacity = 1;

inline runtime::Channel<PrintResult> make_print_result_channel() {
  return runtime::make_channel<PrintResult>(kPrintResultCapacity);
}

}  // namespace lumivane::printing
