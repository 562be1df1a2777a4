// Printers from CUPS: the destinations of the server that libcups is set up
// for (CUPS_SERVER, client.conf, or the local scheduler).

#include <cups/cups.h>

#include <string>
#include <vector>

#include "os/printers.hpp"

namespace lumivane::os {
namespace {

// The destination array that cupsGetDests2 hands out, freed on every path.
class Destinations {
 public:
  Destinations() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  int count() const { return count_; }
  const cups_dest_t& operator[](int i) const { return dests_[i]; }
  cups_dest_t* find_default() const { return cupsGetDest(nullptr, nullptr, count_, dests_); }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// An empty answer is a failure only when the server was reached and refused;
// no server at all, or a server without queues, means no printers.
Result<void> check_empty_answer() {
  const ipp_status_t status = cupsLastError();
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND ||
      status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    return success();
  }
  return make_error(cupsLastErrorString());
}

}  // namespace

Result<std::vector<PrinterDestination>> list_printer_destinations() {
  const Destinations dests;
  if (dests.count() == 0) {
    if (auto checked = check_empty_answer(); !checked) return checked.take_error();
    return std::vector<PrinterDestination>{};
  }
  // Saved instances of a queue (lpoptions "queue/instance") come right after
  // the queue itself; they are not printers of their own, but when one of them
  // is the default, its queue is.
  std::vector<PrinterDestination> printers;
  for (int i = 0; i < dests.count(); ++i) {
    const cups_dest_t& dest = dests[i];
    if (dest.instance == nullptr) {
      printers.push_back({dest.name, dest.is_default != 0});
    } else if (dest.is_default != 0) {
      for (auto& printer : printers) {
        if (printer.name == dest.name) printer.is_default = true;
      }
    }
  }
  return printers;
}

Result<std::string> default_printer_name() {
  const Destinations dests;
  if (dests.count() == 0) {
    if (auto checked = check_empty_answer(); !checked) return checked.take_error();
  }
  const cups_dest_t* dest = dests.find_default();
  if (dest == nullptr) return make_error("no default printer");
  return std::string(dest->name);
}

}  // namespace lumivane::os
