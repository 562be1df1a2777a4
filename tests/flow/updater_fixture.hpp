#pragma once
// Test helpers for the self-updater: temporary folders, the `minisign` tool,
// a throwaway CA and the local HTTPS server of tests/fixtures/update. These
// are the build machine's programs: a POSIX test starts them itself, a
// Windows test under Wine has the fixture host start them
// (support/fixture_host.hpp).

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <sodium.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "services/updater/release_manifest.hpp"
#include "services/updater/updater.hpp"
#include "services/updater/updater_settings.hpp"
#include "support/test_environment.hpp"
#ifdef _WIN32
#include "support/fixture_host.hpp"
#else
extern char** environ;
#endif

namespace lumivane::updater_testing {

namespace fs = std::filesystem;

inline const fs::path kUpdateFixtures = fs::path(LUMIVANE_SOURCE_DIR) / "tests/fixtures/update";

// The manifest's key of the platform this test program runs on, and of one
// it does not.
inline const std::string kPlatform{services::kThisPlatform};
inline const std::string kOtherPlatform =
    kPlatform == "linux-x86_64" ? "windows-i686" : "linux-x86_64";

template <class T>
runtime::Task<void> deliver(runtime::Task<T> task, std::shared_ptr<std::promise<T>> promise) {
  try {
    promise->set_value(co_await std::move(task));
  } catch (...) {
    promise->set_exception(std::current_exception());
  }
}

// Runs `task` on the runtime and waits for its result. The bound only keeps a
// task that never ends from hanging the test run.
// Starts `task` on the runtime; its result comes in the future.
template <class T>
std::future<T> start(runtime::Task<T> task) {
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  runtime::spawn_detached(deliver(std::move(task), promise));
  return future;
}

template <class T>
T run(runtime::Task<T> task, std::chrono::seconds limit = std::chrono::seconds(120)) {
  auto future = start(std::move(task));
  if (future.wait_for(limit) != std::future_status::ready) {
    throw std::runtime_error("the awaited task did not end");
  }
  return future.get();
}

class TempDir {
 public:
  TempDir() : path_(testing::make_temp_folder("lumivane-test")) {
    if (path_.empty()) throw std::runtime_error("no new temporary folder");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("bad base64");
  }
  out.resize(length);
  return out;
}

// Runs a program of the build machine (looked up on its PATH) with standard
// output and error discarded, and returns its exit status (-1 when it could
// not run).
inline int run_program(const std::vector<std::string>& argv) {
#ifdef _WIN32
  return testing::run_on_host(argv);
#else
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

#ifdef _WIN32
using ServerProgram = testing::HostProgram;
#else
// A program of the build machine that runs until this object goes; its first
// line of output is kept.
class ServerProgram {
 public:
  explicit ServerProgram(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      throw std::runtime_error(argv[0] + " could not start");
    }
    // Blocks until the program prints its line (or ends).
    FILE* from_program = fdopen(out[0], "r");
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, from_program) != nullptr;
    std::fclose(from_program);
    if (!got) {
      stop();
      throw std::runtime_error(argv[0] + " ended before its first line");
    }
    first_line_ = line;
    while (!first_line_.empty() && first_line_.back() == '\n') first_line_.pop_back();
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;
  ~ServerProgram() { stop(); }

  const std::string& first_line() const { return first_line_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string first_line_;
};
#endif

// A key pair made by the `minisign` tool, without a password.
struct MinisignKey {
  fs::path public_file;
  fs::path secret_file;

  static MinisignKey make(const fs::path& dir, const std::string& name) {
    MinisignKey key{dir / (name + ".pub"), dir / (name + ".key")};
    if (run_program({"minisign", "-G", "-f", "-W", "-p", key.public_file.string(), "-s",
                     key.secret_file.string()}) != 0) {
      throw std::runtime_error("minisign -G failed");
    }
    return key;
  }

  // Base64 of the public-key file text, as the "pubkey" setting holds it.
  std::string pubkey() const { return base64(read_file(public_file)); }

  // Signs `file` and returns the .minisig file text.
  std::string sign_text(const fs::path& file, bool legacy = false,
                        const std::string& comment = "timestamp:1700000000\tfile:update") const {
    const fs::path signature = file.string() + ".minisig";
    std::vector<std::string> argv{"minisign", "-S",          "-s", secret_file.string(),
                                  "-m",       file.string(), "-x", signature.string(),
                                  "-t",       comment};
    if (legacy) argv.push_back("-l");
    if (run_program(argv) != 0) throw std::runtime_error("minisign -S failed");
    return read_file(signature);
  }

  // Base64 of the .minisig file text, as the release manifest carries it.
  std::string sign(const fs::path& file, bool legacy = false) const {
    return base64(sign_text(file, legacy));
  }
};

// A CA and a certificate for 127.0.0.1 and kTestHost, made with openssl.
inline constexpr char kTestHost[] = "updates.lumivane.test";

struct TestCa {
  fs::path ca_file, server_cert, server_key;

  static TestCa make(const fs::path& dir) {
    if (run_program({"sh", (kUpdateFixtures / "make_test_ca.sh").string(), dir.string()}) != 0) {
      throw std::runtime_error("make_test_ca.sh failed");
    }
    return TestCa{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  }
};

// A port on 127.0.0.1 that refuses every connection while this object lives:
// a socket is bound to it and never listens, so nothing else can take it.
class RefusingPort {
 public:
  RefusingPort() : socket_(io_) {
    socket_.open(asio::ip::tcp::v4());
    socket_.bind({asio::ip::address_v4::loopback(), 0});
    port_ = socket_.local_endpoint().port();
  }

  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  int port_ = 0;
};

// tests/fixtures/update/https_server.py on 127.0.0.1 and a free port, until
// this object goes away. Routes are a JSON object (see the script).
class HttpsServer {
 public:
  HttpsServer(const TestCa& ca, const fs::path& dir)
      : routes_(dir / "routes.json"), log_(dir / "requests.log") {
    set_routes(nlohmann::json::object());
    program_.emplace(std::vector<std::string>{
        "python3", (kUpdateFixtures / "https_server.py").string(), ca.server_cert.string(),
        ca.server_key.string(), routes_.string(), log_.string()});
    if (std::sscanf(program_->first_line().c_str(), "port %d", &port_) != 1) {
      throw std::runtime_error("the HTTPS server did not start");
    }
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }
  // libcurl's resolve entry that points `host` at this server.
  std::string resolve(const std::string& host = kTestHost) const {
    return host + ":" + std::to_string(port_) + ":127.0.0.1";
  }

  void set_routes(const nlohmann::json& routes) {
    const fs::path next = routes_.string() + ".next";
    write_file(next, routes.dump());
    fs::rename(next, routes_);
    write_file(log_, "");
  }

  // The requests since the last set_routes: {"path", "accept"} each.
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(read_file(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

 private:
  fs::path routes_;
  fs::path log_;
  std::optional<ServerProgram> program_;
  int port_ = 0;
};

// A release feed on the local HTTPS server, signed with a key of its own.
class UpdateFeed {
 public:
  UpdateFeed()
      : ca_(TestCa::make(dir_ / "ca")),
        server_(ca_, dir_.path()),
        key_(MinisignKey::make(dir_.path(), "release")) {}

  HttpsServer& server() { return server_; }
  const MinisignKey& key() const { return key_; }
  const TestCa& ca() const { return ca_; }

  std::string feed_url() const { return server_.url("/latest.json", kTestHost); }
  std::string download_url(const std::string& path = "/app.bin") const {
    return server_.url(path, kTestHost);
  }

  services::UpdaterSettings settings(
      services::InstallMode mode = services::InstallMode::kPassive) const {
    return services::UpdaterSettings{feed_url(), key_.pubkey(), mode, false};
  }
  // Trusts only the test CA and points the test host name at the server.
  services::UpdaterHooks hooks() const {
    services::UpdaterHooks hooks;
    hooks.ca_file = ca_.ca_file;
    hooks.resolve = {server_.resolve()};
    return hooks;
  }

  // Saves `bytes` as a release file and returns it with its signature (base64
  // of the .minisig text).
  std::pair<fs::path, std::string> publish(const std::string& name, std::string_view bytes,
                                           const MinisignKey* signer = nullptr,
                                           bool legacy = false) {
    const fs::path file = dir_ / name;
    write_file(file, bytes);
    return {file, (signer ? *signer : key_).sign(file, legacy)};
  }

  // The release 5.4.0 at `path` with `signature`, as a check offers it.
  services::Update release(const std::string& signature,
                           const std::string& path = "/app.bin") const {
    services::Update update;
    update.version = "5.4.0";
    update.url = download_url(path);
    update.signature = signature;
    return update;
  }

  nlohmann::json manifest(const std::string& version, const std::string& signature,
                          const std::string& path = "/app.bin") const {
    return {{"version", version},
            {"notes", "Release notes"},
            {"pub_date", "2025-01-31T12:00:00Z"},
            {"platforms",
             {{kPlatform, {{"url", download_url(path)}, {"signature", signature}}},
              {kOtherPlatform, {{"url", download_url("/app.exe")}, {"signature", "d2lu"}}}}}};
  }

  const fs::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  TestCa ca_;
  HttpsServer server_;
  MinisignKey key_;
};

}  // namespace lumivane::updater_testing
