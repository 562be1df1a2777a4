// The self-updater's download of a 100 MiB release from the local HTTPS test
// server, against the `curl` command on the same file in the same run: wall
// time, throughput and peak memory (resident set) of each, and their ratios.
// Each download runs in a process of its own so that its peak memory is its
// own; the updater's figure includes keeping the whole release in memory and
// its signature check, as the update flow does, and is split into the
// process's start-up, the transfer, the check after the last chunk and the
// process's end. The machine is shared: compare figures of one run only.
//
// With --limits it reports instead, each from a process of its own, the time
// to the error and the peak memory of downloads the updater refuses or ends:
// a 2 GiB Content-Length with a stalled body, an endless body without a
// Content-Length, and a feed that stalls at each step, with the build's
// stall limit.
//
// usage: update_download [mebibytes] [rounds]     (default 100 and 15)
//        update_download --limits

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "flow/updater_fixture.hpp"
#include "services/updater/updater.hpp"
#include "support/silent_server.hpp"

namespace {

using namespace lumivane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
  Clock::time_point started, ended;
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Runs argv to its end with standard output into `out` (if given); wall time
// and the child's peak resident set.
Figures run_measured(const std::vector<std::string>& argv, const fs::path* out = nullptr) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (out) {
      FILE* file = std::fopen(out->c_str(), "w");
      if (file) dup2(fileno(file), 1);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  Figures figures;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  figures.started = start;
  figures.ended = Clock::now();
  figures.seconds = std::chrono::duration<double>(figures.ended - start).count();
  figures.peak_kib = usage.ru_maxrss;
  figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return figures;
}

// The child: one verified download with the self-updater, then its figures;
// a failed one prints "failed", its seconds and its error, and ends with 3.
// An optional last argument is a Unix socket that takes every request.
int download_once(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 2;
  services::UpdaterSettings settings{"https://unused.invalid/latest.json", argv[5],
                                     services::InstallMode::kPassive, false};
  services::UpdaterHooks hooks;
  hooks.ca_file = fs::path(argv[2]);
  hooks.resolve = {argv[3]};
  if (argc == 8) hooks.unix_socket = fs::path(argv[7]);
  auto updater = services::Updater::create(settings, *parse_semver("5.3.7"), {}, {}, hooks);
  if (!updater) {
    std::fprintf(stderr, "%s\n", updater.error().text.c_str());
    return 1;
  }
  services::Update update;
  update.version = "5.4.0";
  update.url = argv[4];
  update.signature = updater_testing::read_file(argv[6]);
  std::uint64_t bytes = 0;
  std::size_t chunks = 0;
  const auto start = Clock::now();
  auto finished = start;
  const services::DownloadChunkCallback on_chunk = [&](std::size_t length,
                                                       std::optional<std::uint64_t>) {
    bytes += length;
    ++chunks;
  };
  const services::DownloadFinishCallback on_finish = [&] { finished = Clock::now(); };
  auto done = updater_testing::run((*updater)->download(update, on_chunk, on_finish),
                                   std::chrono::seconds(600));
  const auto verified = Clock::now();
  if (!done) {
    std::printf("failed %.3f %s\n", std::chrono::duration<double>(verified - start).count(),
                done.error().text.c_str());
    return 3;
  }
  // The steady clock counts from the same origin in every process here.
  const auto seconds = [](Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
  };
  std::printf("%.6f %.6f %.6f %llu %zu\n", seconds(start), seconds(finished), seconds(verified),
              static_cast<unsigned long long>(bytes), chunks);
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The refused and stalled downloads, each in a process of its own, at once.
int report_limits(const char* self) {
  updater_testing::TempDir dir;
  const auto ca = updater_testing::TestCa::make(dir / "ca");
  updater_testing::HttpsServer server(ca, dir.path());
  const auto key = updater_testing::MinisignKey::make(dir.path(), "release");
  const testing::SilentServer silent;
  const std::string never = (dir / "never").string();
  server.set_routes(
      {{"/2gib", {{"body_size", 1000}, {"content_length", "2147483648"}, {"stall_after_bytes", 0}}},
       {"/endless", {{"body_size", 1ull << 32}, {"content_length", nullptr}}},
       {"/no-answer", {{"body", "x"}, {"hold_until_file", never}}},
       {"/after-headers", {{"body_size", 1000000}, {"stall_after_bytes", 0}}},
       {"/mid-body", {{"body_size", 1000000}, {"stall_after_bytes", 100000}}}});
  struct Case {
    const char* name;
    const char* path;
    bool silent_socket = false;
  };
  const Case cases[] = {
      {"2 GiB Content-Length, body stalled", "/2gib"},
      {"endless body without Content-Length", "/endless"},
      {"TLS handshake never answered", "/any", true},
      {"accepts, never answers", "/no-answer"},
      {"stops after the headers", "/after-headers"},
      {"stops mid-body", "/mid-body"},
  };
  std::vector<std::future<std::pair<Figures, std::string>>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::async(std::launch::async, [&, c] {
      const fs::path out = dir / (std::string("out-") + (c.path + 1) + ".txt");
      std::vector<std::string> argv{self,
                                    "--download-once",
                                    ca.ca_file.string(),
                                    server.resolve(),
                                    server.url(c.path, updater_testing::kTestHost),
                                    key.pubkey(),
                                    (dir / "no-signature").string()};
      if (c.silent_socket) argv.push_back(silent.path());
      updater_testing::write_file(dir / "no-signature", "c2ln");
      auto figures = run_measured(argv, &out);
      return std::make_pair(figures, updater_testing::read_file(out));
    }));
  }
  std::printf("refused and stalled downloads, each in a process of its own\n");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    auto [figures, output] = runs[i].get();
    if (!output.empty() && output.back() == '\n') output.pop_back();
    std::printf("  %-38s %7.2f s  peak RSS %7.1f MiB  %s\n", cases[i].name, figures.seconds,
                static_cast<double>(figures.peak_kib) / 1024, output.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--download-once") return download_once(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--limits") return report_limits(argv[0]);
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  if (sodium_init() < 0 || megabytes == 0 || rounds <= 0) return 2;

  updater_testing::TempDir dir;
  const auto ca = updater_testing::TestCa::make(dir / "ca");
  updater_testing::HttpsServer server(ca, dir.path());
  const auto key = updater_testing::MinisignKey::make(dir.path(), "release");

  const fs::path release = dir / "release.bin";
  {
    std::string bytes(megabytes * 1024 * 1024, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    updater_testing::write_file(release, bytes);
  }
  const fs::path signature = dir / "signature.txt";
  updater_testing::write_file(signature, key.sign(release));
  server.set_routes({{"/release.bin", {{"body_file", release.string()}}}});
  const std::string url = server.url("/release.bin", updater_testing::kTestHost);
  const std::string resolve = server.resolve();
  const double size_mb = static_cast<double>(fs::file_size(release)) / 1e6;

  // Whole processes, both: start, connect, transfer, end.
  std::vector<double> curl_s, updater_s;
  // The updater's process in phases: from its start to the request, the
  // transfer to its last chunk, from there to the verified signature, and
  // from there to the process's end.
  std::vector<double> updater_startup_s, updater_download_s, updater_check_s, updater_exit_s;
  std::size_t updater_chunks = 0;
  long curl_peak = 0, updater_peak = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto curl =
        run_measured({"curl", "-sS", "--fail", "--cacert", ca.ca_file.string(), "--resolve",
                      resolve, "-H", "Accept: application/octet-stream", "-o", "/dev/null", url});
    if (curl.status != 0) {
      std::fprintf(stderr, "curl failed with %d\n", curl.status);
      return 1;
    }
    curl_s.push_back(curl.seconds);
    curl_peak = std::max(curl_peak, curl.peak_kib);

    const fs::path out = dir / "child.out";
    const auto updater = run_measured({argv[0], "--download-once", ca.ca_file.string(), resolve,
                                       url, key.pubkey(), signature.string()},
                                      &out);
    double requested = 0, downloaded = 0, verified = 0;
    unsigned long long bytes = 0;
    std::size_t chunks = 0;
    if (updater.status != 0 ||
        std::sscanf(updater_testing::read_file(out).c_str(), "%lf %lf %lf %llu %zu", &requested,
                    &downloaded, &verified, &bytes, &chunks) != 5) {
      std::fprintf(stderr, "the updater's download failed\n");
      return 1;
    }
    const auto at = [](Clock::time_point t) {
      return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    updater_s.push_back(updater.seconds);
    updater_startup_s.push_back(requested - at(updater.started));
    updater_download_s.push_back(downloaded - requested);
    updater_check_s.push_back(verified - downloaded);
    updater_exit_s.push_back(at(updater.ended) - verified);
    updater_chunks = chunks;
    updater_peak = std::max(updater_peak, updater.peak_kib);
  }

  const double curl_rate = size_mb / median(curl_s);
  const double updater_rate = size_mb / median(updater_s);
  const double payload_mib = static_cast<double>(fs::file_size(release)) / (1024 * 1024);
  const auto mib = [](long kib) { return static_cast<double>(kib) / 1024; };
  std::printf("update download of %.1f MB from the local HTTPS server, median of %d rounds\n",
              size_mb, rounds);
  std::printf("  curl command   %8.3f s  %8.1f MB/s  peak RSS %7.1f MiB\n", median(curl_s),
              curl_rate, mib(curl_peak));
  std::printf("  self-updater   %8.3f s  %8.1f MB/s  peak RSS %7.1f MiB (payload + %.1f MiB)\n",
              median(updater_s), updater_rate, mib(updater_peak), mib(updater_peak) - payload_mib);
  std::printf(
      "    of which: start-up %.3f s, transfer to the last chunk %.3f s (%zu chunks), "
      "signature check after it %.3f s, end of process %.3f s\n",
      median(updater_startup_s), median(updater_download_s), updater_chunks,
      median(updater_check_s), median(updater_exit_s));
  std::printf("  ratio updater/curl: throughput %.2f, peak memory %.2f (curl + payload: %.2f)\n",
              updater_rate / curl_rate, mib(updater_peak) / mib(curl_peak),
              mib(updater_peak) / (mib(curl_peak) + payload_mib));
  // In the client the updater runs in the process that is already there: its
  // own time is from the request to the verified signature.
  std::vector<double> in_client_s;
  for (std::size_t i = 0; i < updater_download_s.size(); ++i) {
    in_client_s.push_back(updater_download_s[i] + updater_check_s[i]);
  }
  std::printf(
      "  in the client (request to verified signature, no process start or end): %.3f s, "
      "throughput ratio to the curl command %.2f\n",
      median(in_client_s), (size_mb / median(in_client_s)) / curl_rate);
  return 0;
}
