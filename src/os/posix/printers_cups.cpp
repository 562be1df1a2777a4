// Printers from CUPS: the destinations of the server that libcups is set up
// for (CUPS_SERVER, client.conf, or the local scheduler), over a connection of
// the request's own whose every wait ends at the request's deadline.

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "os/printers.hpp"

namespace lumivane::os {
namespace {

using std::chrono::steady_clock;

// How often a wait on the connection checks its deadline.
constexpr double kWaitIntervalSeconds = 0.25;

// A connection to the print service for one request. A server that cannot be
// reached at all is no error (no printers); one that does not answer by the
// deadline is.
class Connection {
 public:
  explicit Connection(const RequestDeadline& deadline) : deadline_(deadline) {
    // Ask for the server now in force, not the one this thread found first.
    cupsSetServer(nullptr);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_.at() - steady_clock::now());
    if (left.count() <= 0) {
      timed_out_ = true;
      return;
    }
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(left.count()), nullptr);
    if (http_ == nullptr) {
      timed_out_ = steady_clock::now() >= deadline_.at();
      return;
    }
    httpSetTimeout(http_, kWaitIntervalSeconds, &Connection::keep_waiting, this);
  }
  ~Connection() {
    if (http_ != nullptr) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* get() const { return http_; }
  bool timed_out() const { return timed_out_; }
  Error timeout_error() const {
    return make_error("the print service did not answer within " + limit_text(deadline_.limit));
  }

 private:
  // Called by libcups while a wait on the connection goes on: 0 gives up.
  static int keep_waiting(http_t*, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (steady_clock::now() < self->deadline_.at()) return 1;
    self->timed_out_ = true;
    return 0;
  }

  RequestDeadline deadline_;
  http_t* http_ = nullptr;
  bool timed_out_ = false;
};

// The destination array that cupsGetDests2 hands out, freed on every path.
class Destinations {
 public:
  explicit Destinations(http_t* http) {
    if (http != nullptr) count_ = cupsGetDests2(http, &dests_);
  }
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
// no server at all, or a server without queues, means no printers. The text
// is the one CUPS keeps for its last error.
Result<void> check_empty_answer(const Connection& connection) {
  if (connection.get() == nullptr) return success();
  const ipp_status_t status = cupsLastError();
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND ||
      status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    return success();
  }
  // CUPS builds some of its texts from errno, which may be 0 by then: such a
  // text says "Success" of a failure, and the status's own name says more.
  const char* text = cupsLastErrorString();
  if (text == nullptr || *text == '\0' || std::strcmp(text, std::strerror(0)) == 0) {
    return make_error(std::string("the print service failed (") + ippErrorString(status) + ")");
  }
  return make_error(text);
}

// The destinations of one request, or why there are none.
Result<void> ask(const Connection& connection, const Destinations& dests) {
  if (connection.timed_out()) return connection.timeout_error();
  if (dests.count() == 0) return check_empty_answer(connection);
  return success();
}

}  // namespace

Result<std::vector<PrinterDestination>> list_printer_destinations(const RequestDeadline& deadline) {
  Connection connection(deadline);
  const Destinations dests(connection.get());
  if (auto answered = ask(connection, dests); !answered) return answered.take_error();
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

Result<std::string> default_printer_name(const RequestDeadline& deadline) {
  Connection connection(deadline);
  const Destinations dests(connection.get());
  if (auto answered = ask(connection, dests); !answered) return answered.take_error();
  const cups_dest_t* dest = dests.find_default();
  if (dest == nullptr) return make_error("no default printer");
  return std::string(dest->name);
}

}  // namespace lumivane::os
