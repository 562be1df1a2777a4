// The printer list against a real, private CUPS server (its own folders and
// socket; see tests/fixtures/cups/start-cupsd), with no server at all, and
// with a server that never answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "os/printers.hpp"
#include "printing/printer_list.hpp"
#include "support/silent_server.hpp"

namespace lumivane {
namespace os {

// gtest finds this overload by argument-dependent lookup in namespace os, so failed comparisons
// print destinations as {name} or {name, default}.
void PrintTo(const PrinterDestination& d, std::ostream* out) {
  *out << '{' << d.name << (d.is_default ? ", default}" : "}");
}

}  // namespace os
namespace {

namespace fs = std::filesystem;

// The start-cupsd and stop-cupsd scripts run by PrivateCupsServer are taken from this folder.
const fs::path kFixtures = fs::path(LUMIVANE_SOURCE_DIR) / "tests/fixtures/cups";

// Sets an environment variable for the life of the object, then puts the old
// value back.
class ScopedEnv {
 public:
  // Saves the current value before changing it. An unset variable is kept as an empty optional, so
  // the destructor unsets it again instead of setting it to an empty string.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // An empty optional unsets the variable; otherwise setenv overwrites any value, as its third
  // argument is 1.
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Points at the caller's string, which must outlive the object; every use here passes a string
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Wraps s in single quotes for the shell that popen and system start, turning each embedded quote
// into '\''. For example, it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder. When it fails,
// an empty path is returned.
fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "lumivane-cups-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A cupsd of its own, started with the given queues and default, stopped and
// removed at the end.
class PrivateCupsServer {
 public:
  // Runs "start-cupsd [-d default] dir queue..." and reads all of its standard output. That
  // output, with trailing newlines removed, is kept as the socket path. If popen fails or the
  // script exits nonzero, socket_ stays empty and running() is false.
  PrivateCupsServer(const std::vector<std::string>& queues, const std::string& default_queue)
      : dir_(make_temp_dir()) {
    std::string command = shell_quote((kFixtures / "start-cupsd").string());
    if (!default_queue.empty()) command += " -d " + shell_quote(default_queue);
    command += " " + shell_quote(dir_.string());
    for (const auto& queue : queues) command += " " + shell_quote(queue);
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return;
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    if (::pclose(out) != 0) return;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    socket_ = text;
  }
  // Removes the folder only when stop-cupsd succeeded. The error_code form of remove_all keeps the
  // destructor from throwing.
  ~PrivateCupsServer() {
    const std::string command =
        shell_quote((kFixtures / "stop-cupsd").string()) + " " + shell_quote(dir_.string());
    if (std::system(command.c_str()) == 0) {
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  bool running() const { return !socket_.empty(); }
  const std::string& socket() const { return socket_; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string socket_;
};

using os::PrinterDestination;

// libcups reads CUPS_SERVER (and HOME) once per thread and keeps its
// connection per thread, so each query runs on a new thread, as a runtime task
// would on a new worker.
template <class F>
auto on_new_thread(F f) {
  // std::launch::async forces a fresh thread, and get() waits for it and returns f's result.
  return std::async(std::launch::async, f).get();
}

// Each query has the program's own limit, counted from now.
os::RequestDeadline deadline() {
  // The limit is the printer_request field of a default-constructed PrintLimits, and it starts
  // counting when the query is about to run.
  return os::RequestDeadline::from_now(os::PrintLimits{}.printer_request);
}
Result<std::vector<PrinterDestination>> list_destinations() {
  return os::list_printer_destinations(deadline());
}
Result<std::string> default_printer() {
  return os::default_printer_name(deadline());
}
Result<std::string> reply_json() {
  return printing::list_printers_reply_json(deadline());
}

// Each test gets a fresh HOME folder inside its own temporary folder, with LPDEST and PRINTER
// unset. The ScopedEnv members put all three back when the test ends.
class PrintersCups : public ::testing::Test {
 protected:
  // The user's printer choices (environment, ~/.cups/lpoptions) also decide the
  // default: keep this machine's out of the way.
  PrintersCups() { std::filesystem::create_directories(home_dir_); }
  // home_dir_ is the new temporary folder plus "home", so removing its parent deletes everything
  // made for the test. This body runs before the members restore the variables.
  ~PrintersCups() override {
    std::error_code ignored;
    fs::remove_all(home_dir_.parent_path(), ignored);
  }

  // Declared before the ScopedEnv members, so its value is ready when home_ points HOME at it.
  const fs::path home_dir_ = make_temp_dir() / "home";
  ScopedEnv home_{"HOME", home_dir_.string()};
  ScopedEnv lpdest_{"LPDEST", std::nullopt};
  ScopedEnv printer_{"PRINTER", std::nullopt};
};

TEST_F(PrintersCups, ListsTheServersQueuesInOrderWithTheDefault) {
  // Three queues with the middle one as the server default. The list must keep this order and mark
  // only that queue.
  const PrivateCupsServer server({"alpha", "B\xC3\xBCro-Drucker", "Zeta"}, "B\xC3\xBCro-Drucker");
  ASSERT_TRUE(server.running());
  // Declared after the server, so it is destroyed first and CUPS_SERVER is restored before the
  // server stops.
  const ScopedEnv cups_server("CUPS_SERVER", server.socket());

  const auto printers = on_new_thread(list_destinations);
  ASSERT_TRUE(printers.ok()) << printers.error().text;
  EXPECT_EQ(*printers, (std::vector<PrinterDestination>{
                           {"alpha", false}, {"B\xC3\xBCro-Drucker", true}, {"Zeta", false}}));

  const auto default_name = on_new_thread(default_printer);
  ASSERT_TRUE(default_name.ok()) << default_name.error().text;
  EXPECT_EQ(*default_name, "B\xC3\xBCro-Drucker");

  const auto reply = on_new_thread(reply_json);
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  EXPECT_EQ(*reply,
            "[{\"name\":\"alpha\",\"default\":false},"
            "{\"name\":\"B\xC3\xBCro-Drucker\",\"default\":true},"
            "{\"name\":\"Zeta\",\"default\":false}]");
}

// CUPS_SERVER names a socket that was never created. The list and the reply treat that as no
// printers, while asking for the default fails.
TEST_F(PrintersCups, NoServerMeansNoPrinters) {
  const ScopedEnv cups_server("CUPS_SERVER", (home_dir_ / "no-server.sock").string());

  const auto printers = on_new_thread(list_destinations);
  ASSERT_TRUE(printers.ok()) << printers.error().text;
  EXPECT_TRUE(printers->empty());
  EXPECT_FALSE(on_new_thread(default_printer).ok());
  const auto reply = on_new_thread(reply_json);
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  EXPECT_EQ(*reply, "[]");
}

TEST_F(PrintersCups, ServerWithoutQueuesOrWithoutDefault) {
  {
    const PrivateCupsServer server({}, "");
    ASSERT_TRUE(server.running());
    const ScopedEnv cups_server("CUPS_SERVER", server.socket());
    const auto reply = on_new_thread(reply_json);
    ASSERT_TRUE(reply.ok()) << reply.error().text;
    EXPECT_EQ(*reply, "[]");
    EXPECT_FALSE(on_new_thread(default_printer).ok());
  }
  {
    const PrivateCupsServer server({"one", "two"}, "");
    ASSERT_TRUE(server.running());
    const ScopedEnv cups_server("CUPS_SERVER", server.socket());
    const auto printers = on_new_thread(list_destinations);
    ASSERT_TRUE(printers.ok()) << printers.error().text;
    EXPECT_EQ(*printers, (std::vector<PrinterDestination>{{"one", false}, {"two", false}}));
    EXPECT_FALSE(on_new_thread(default_printer).ok());
  }
}

// The lpoptions file in the private HOME names the instance Zeta/draft as default over the
// server's alpha. The list marks the queue Zeta, and the default name leaves out the instance
// part.
TEST_F(PrintersCups, ASavedInstanceAsDefaultMarksItsQueue) {
  const PrivateCupsServer server({"alpha", "Zeta"}, "alpha");
  ASSERT_TRUE(server.running());
  const ScopedEnv cups_server("CUPS_SERVER", server.socket());
  fs::create_directories(home_dir_ / ".cups");
  std::ofstream(home_dir_ / ".cups/lpoptions")
      << "Dest Zeta/draft sides=two-sided-long-edge\nDefault Zeta/draft\n";

  const auto printers = on_new_thread(list_destinations);
  ASSERT_TRUE(printers.ok()) << printers.error().text;
  EXPECT_EQ(*printers, (std::vector<PrinterDestination>{{"alpha", false}, {"Zeta", true}}));
  const auto default_name = on_new_thread(default_printer);
  ASSERT_TRUE(default_name.ok()) << default_name.error().text;
  EXPECT_EQ(*default_name, "Zeta");
}

// The server accepts connections but, as the expectations show, sends no answer. Both queries must
// fail with the limit's text no sooner than 400 ms and less than 5 s after that, having connected
// at least once.
TEST_F(PrintersCups, AServerThatNeverAnswersGivesUpAtTheLimitWithItsText) {
  const testing::SilentServer server;
  ASSERT_FALSE(server.path().empty());
  const ScopedEnv cups_server("CUPS_SERVER", server.path());
  const auto limit = std::chrono::milliseconds(400);
  const std::string text = "the print service did not answer within 400 ms";

  const auto start = std::chrono::steady_clock::now();
  const auto printers = on_new_thread(
      [&] { return os::list_printer_destinations(os::RequestDeadline::from_now(limit)); });
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(printers.ok());
  EXPECT_EQ(printers.error().text, text);
  EXPECT_GE(waited, limit);
  EXPECT_LT(waited, limit + std::chrono::seconds(5));
  EXPECT_GE(server.accepted(), 1);

  const auto default_name =
      on_new_thread([&] { return os::default_printer_name(os::RequestDeadline::from_now(limit)); });
  ASSERT_FALSE(default_name.ok());
  EXPECT_EQ(default_name.error().text, text);

  // A request whose time ran out before it began asks nothing.
  const int asked = server.accepted();
  // The deadline's start is set one limit in the past, so it has already run out. The reply must
  // fail with the same text, and the server must record no new connection.
  const auto late = on_new_thread([&] {
    return printing::list_printers_reply_json(
        os::RequestDeadline{std::chrono::steady_clock::now() - limit, limit});
  });
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text, text);
  EXPECT_EQ(server.accepted(), asked);
}

TEST_F(PrintersCups, AServerThatHangsUpGivesATextThatSaysSo) {
  // Constructed with hang_up true. The expected text is the generic failure with a status name in
  // parentheses.
  const testing::SilentServer server(/*hang_up=*/true);
  ASSERT_FALSE(server.path().empty());
  const ScopedEnv cups_server("CUPS_SERVER", server.path());
  const auto printers = on_new_thread(list_destinations);
  ASSERT_FALSE(printers.ok());
  EXPECT_EQ(printers.error().text, "the print service failed (server-error-internal-error)");
}

}  // namespace
}  // namespace lumivane
