#pragma once
// The print steps of a window's web view: its print service, one call per
// step, each returning a status code, so that the print sequence itself is
// the program's own code and a stand-in can fail any step.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumivane::shell {

// An HRESULT-style status: negative (high bit set) codes are failures.
struct HResult {
  std::uint32_t code = 0;
  std::optional<std::string> description;

  bool failed() const { return (code & 0x80000000u) != 0; }
};

inline constexpr std::uint32_t kSOk = 0;
inline constexpr std::uint32_t kENoInterface = 0x80004002;
inline constexpr std::uint32_t kEPointer = 0x80004003;
inline constexpr std::uint32_t kEFail = 0x80004005;

enum class PrintStatus { kSucceeded, kPrinterUnavailable, kOtherError };

class PrintSteps {
 public:
  using PrintCompleted = std::function<void(HResult error, PrintStatus status)>;

  virtual ~PrintSteps() = default;

  // The web view's print interface.
  virtual HResult query_print_interface() = 0;
  // Fresh print settings from the web view's environment.
  virtual HResult create_print_settings() = 0;
  virtual HResult set_should_print_header_and_footer(bool on) = 0;
  virtual HResult set_should_print_backgrounds(bool on) = 0;
  virtual HResult set_margin_top(double inches) = 0;
  virtual HResult set_margin_bottom(double inches) = 0;
  virtual HResult set_margin_left(double inches) = 0;
  virtual HResult set_margin_right(double inches) = 0;
  virtual HResult set_printer_name(const std::string& name) = 0;
  // Starts the print with the settings made so far; `completed` runs at most
  // once, on the main thread, when the print has ended. A print service that
  // must be asked something first (a default printer's name) gives up after
  // `request_limit`, and the print ends as unavailable.
  virtual HResult print(std::chrono::milliseconds request_limit, PrintCompleted completed) = 0;
};

}  // namespace lumivane::shell
