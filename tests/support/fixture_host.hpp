#pragma once
// The build machine's programs for tests that cannot start them themselves:
// the Windows tests under Wine ask tests/win/fixture_host.py, at the address
// in LUMIVANE_FIXTURE_HOST ("127.0.0.1:<port>"), to run minisign, openssl and
// the local HTTPS server for them. Paths in the arguments may be Windows paths;
// the host turns them into its own.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <vector>

namespace lumivane::testing {

// Runs `argv` to its end on the build machine and returns its exit status
// (-1 when it could not run). Throws when there is no host to ask.
int run_on_host(const std::vector<std::string>& argv);

// A program of the build machine that runs while this object lives.
class HostProgram {
 public:
  // Starts `argv` and waits for its first line of output. Throws when there is
  // no host to ask or the program ends before it prints a line.
  explicit HostProgram(const std::vector<std::string>& argv);
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;

  const std::string& first_line() const { return first_line_; }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket connection_;  // the program ends when it closes
  std::string first_line_;
};

}  // namespace lumivane::testing
