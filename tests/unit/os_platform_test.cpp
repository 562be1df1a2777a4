// Small operating-system services: process id, temporary directory, random
// bytes and the fatal exit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "os/fatal_exit.hpp"
#include "os/process_id.hpp"
#include "os/random_bytes.hpp"
#include "os/temp_dir.hpp"

namespace lumivane::os {
namespace {

TEST(OsProcessId, IsThisProcess) {
  EXPECT_EQ(current_process_id(), static_cast<std::uint32_t>(::getpid()));
}

TEST(OsTempDir, TmpdirWhenAbsoluteElseTmp) {
  const char* old = std::getenv("TMPDIR");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;

  struct Case {
    const char* tmpdir;  // null: unset
    const char* expected;
  };
  for (const Case& c : {Case{"/var/tmp/lumivane test", "/var/tmp/lumivane test"},
                        Case{"relative/dir", "/tmp"}, Case{"", "/tmp"}, Case{nullptr, "/tmp"}}) {
    if (c.tmpdir) {
      ::setenv("TMPDIR", c.tmpdir, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(temp_dir(), std::filesystem::path(c.expected)) << (c.tmpdir ? c.tmpdir : "(unset)");
  }

  if (saved) {
    ::setenv("TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(OsRandomBytes, FillsWholeBuffersWithFreshBytes) {
  fill_random_bytes({});  // nothing to fill is fine

  std::vector<std::byte> first(1 << 20);
  std::vector<std::byte> second(first.size());
  fill_random_bytes(first);
  fill_random_bytes(second);
  EXPECT_NE(first, second);
  // Every 4 KiB block of a megabyte has some non-zero byte: the whole buffer was written.
  for (std::size_t block = 0; block < first.size(); block += 4096) {
    EXPECT_TRUE(std::any_of(first.begin() + block, first.begin() + block + 4096, [](std::byte b) {
      return b != std::byte{0};
    })) << block;
  }
}

TEST(OsFatalExitDeathTest, WritesTheMessageAndAborts) {
  EXPECT_EXIT(fatal_exit("Failed to setup app: boom"), ::testing::KilledBySignal(SIGABRT),
              "^Failed to setup app: boom\n$");
}

}  // namespace
}  // namespace lumivane::os
