/*
 * Talks to the fixture host over TCP with one JSON object per line. ask reads the host's address
 * from the environment, connects and sends one request line, and answer reads one reply line back
 * and parses it. run_on_host sends a "run" request on a short-lived connection and returns the
 * reply's status. HostProgram sends "serve" on a connection it keeps as a member, so the program
 * on the host lives as long as that socket stays open.
 */
#include "support/fixture_host.hpp"

#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <istream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/test_environment.hpp"

namespace lumivane::testing {
namespace {

constexpr char kHostVariable[] = "LUMIVANE_FIXTURE_HOST";

// Connects to the host and sends one request; its answer is the next line.
void ask(asio::io_context& io, asio::ip::tcp::socket& connection, const nlohmann::json& request) {
  const auto address = get_env(kHostVariable);
  const auto colon = address ? address->rfind(':') : std::string::npos;
  if (colon == std::string::npos) {
    throw std::runtime_error(std::string(kHostVariable) +
                             " names no fixture host (tests/win/fixture_host.py)");
  }
  asio::ip::tcp::resolver resolver(io);
  asio::connect(connection,
                resolver.resolve(address->substr(0, colon), address->substr(colon + 1)));
  asio::write(connection, asio::buffer(request.dump() + "\n"));
}

nlohmann::json answer(asio::ip::tcp::socket& connection) {
  asio::streambuf received;
  // read_until may pull bytes past the newline into the buffer, but only the first line is parsed:
  // each connection carries one request and one reply.
  asio::read_until(connection, received, '\n');
  std::istream in(&received);
  std::string line;
  std::getline(in, line);
  return nlohmann::json::parse(line);
}

}  // namespace

int run_on_host(const std::vector<std::string>& argv) {
  asio::io_context io;
  asio::ip::tcp::socket connection(io);
  ask(io, connection, {{"run", argv}});
  // at throws when the reply has no "status" key, so a malformed reply fails the test instead of
  // yielding a made-up status.
  return answer(connection).at("status").get<int>();
}

HostProgram::HostProgram(const std::vector<std::string>& argv) : connection_(io_) {
  ask(io_, connection_, {{"serve", argv}});
  first_line_ = answer(connection_).at("line").get<std::string>();
  // An empty first line is the host's sign that no output line came, which becomes the exception
  // the header promises.
  if (first_line_.empty()) throw std::runtime_error("the fixture host's program did not start");
}

}  // namespace lumivane::testing
