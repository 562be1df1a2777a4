#pragma once
// Test helpers for the "updater" service and the update flow: a scripted shell
// with the service registered and initialized against a local feed, and an
// installer that records its arguments in a FIFO.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/updater_fixture.hpp"
#include "services/updater_service.hpp"
#include "support/scripted_shell.hpp"

namespace lumivane::updater_testing {

// The "updater" plugin settings of a feed.
inline nlohmann::json settings_json(const std::string& feed_url, const std::string& pubkey) {
  return {{"endpoints", {feed_url}}, {"pubkey", pubkey}, {"windows", {{"installMode", "passive"}}}};
}

// A scripted shell with the "updater" service, made with `hooks` and
// initialized with `settings` as the application build does.
inline std::shared_ptr<testing::ScriptedShell> shell_with_updater(services::UpdaterHooks hooks,
                                                                  const nlohmann::json& settings) {
  shell::ShellParts parts;
  parts.services.push_back(std::make_unique<services::UpdaterService>(std::move(hooks)));
  auto shell = testing::ScriptedShell::create(std::move(parts));
  auto handle = shell->handle();
  auto initialized =
      handle.service<services::UpdaterService>("updater").initialize(handle, settings);
  EXPECT_TRUE(initialized.ok()) << initialized.error().text;
  return shell;
}

// An installer that writes its arguments, one a line, into the FIFO `record`.
// `padding` comment bytes make it as long as a test needs.
inline std::string recording_installer(const fs::path& record, std::size_t padding = 0) {
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\nexit 0\n";
  while (padding > 0) {
    const std::size_t line = std::min<std::size_t>(padding, 100);
    script += '#' + std::string(line - 1, 'x') + '\n';
    padding -= std::min(padding, line + 1);
  }
  return script;
}

#ifdef _WIN32
// The recording installer is a shell script, which only the POSIX install step
// starts: the tests that start it are POSIX-only (tests/win/CMakeLists.txt).
inline fs::path make_record_fifo(const fs::path&) {
  throw std::runtime_error("the recording installer runs on POSIX only");
}
inline std::optional<std::vector<std::string>> read_record(const fs::path&) {
  throw std::runtime_error("the recording installer runs on POSIX only");
}
#else
// A FIFO for recording_installer, in `dir`.
inline fs::path make_record_fifo(const fs::path& dir) {
  const fs::path fifo = dir / "record";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return fifo;
}

// The lines the installer wrote, once it has run. The poll's limit only keeps
// a broken start from hanging the test run.
inline std::optional<std::vector<std::string>> read_record(const fs::path& fifo) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, 120000) <= 0) {
    close(fd);
    return std::nullopt;
  }
  fcntl(fd, F_SETFL, 0);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}
#endif

// This test program's own arguments after its path, as the installer gets them.
inline std::vector<std::string> own_arguments() {
  auto argv = ::testing::internal::GetArgvs();
  if (!argv.empty()) argv.erase(argv.begin());
  return argv;
}

}  // namespace lumivane::updater_testing
