#pragma once
// How long printing waits for what it does not control, in one place. Each
// wait that reaches its limit ends the print, or the printer query, with an
// error; the limits leave room for a slow real printer and a large document.

#include <chrono>
#include <string>

namespace lumivane::os {

struct PrintLimits {
  // From the hidden print window's creation to its document's first finished
  // load (images and other resources included).
  std::chrono::milliseconds document_load{std::chrono::seconds(60)};
  // From that first finished load to the print service's report that the
  // print has ended: the settling delay, the default printer's lookup and the
  // print itself.
  std::chrono::milliseconds print_completion{std::chrono::minutes(5)};
  // One exchange with the print service (CUPS on Linux): connecting, asking,
  // and waiting for its answer; a request that waits for a free thread counts
  // that wait too.
  std::chrono::milliseconds printer_request{std::chrono::seconds(20)};
};

// The limits in force: the values above, unless a test build of the client
// put shorter ones in place before the application started.
PrintLimits print_limits();
void set_print_limits(const PrintLimits& limits);

// A limit as the error texts give it: "20 s", or "250 ms" when it is not a
// whole number of seconds.
std::string limit_text(std::chrono::milliseconds limit);

// When a request to the print service gives up: `limit` after `start`.
struct RequestDeadline {
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds limit;

  std::chrono::steady_clock::time_point at() const { return start + limit; }
  // A deadline starting now.
  static RequestDeadline from_now(std::chrono::milliseconds limit) {
    return {std::chrono::steady_clock::now(), limit};
  }
};

}  // namespace lumivane::os
