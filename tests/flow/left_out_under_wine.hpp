#pragma once
// The self-updater's test cases that Wine cannot pass, left out under Wine.

#include <gtest/gtest.h>

#include <string>

#include "support/test_environment.hpp"

namespace lumivane::updater_testing {

// Cases that Wine's Schannel (8.0) cannot pass and Windows' own does: it
// takes a server's TLS close_notify for an empty read, so a body that the
// server ends by closing the connection (no usable Content-Length) always
// fails with "Failure when receiving data from the peer"; and it checks no
// certificate chain against the system's store, so a certificate that store
// does not trust is taken. Under Wine a test leaves such a case out, and the
// test is reported as skipped with the cases named.
class LeftOutUnderWine {
 public:
  static constexpr char kBodyEndsByClose[] = "a body that ends when the connection closes";
  static constexpr char kSystemStore[] = "a certificate the system's store does not trust";

  // True when the case `name`, which needs `what`, is left out here.
  bool leaves_out(const std::string& name, const char* what) {
    if (!testing::running_under_wine()) return false;
    cases_ += (cases_.empty() ? "" : "; ") + name + " (" + what + ")";
    return true;
  }
  // Call last: reports the test as skipped when a case was left out.
  void report() const {
    if (!cases_.empty()) GTEST_SKIP() << "left out under Wine: " << cases_;
  }

 private:
  std::string cases_;
};

}  // namespace lumivane::updater_testing
