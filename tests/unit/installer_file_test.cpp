/*
 * Tests InstallerFile::write inside a temporary directory made for each test and removed
 * afterwards. A complete write gives a file of the exact size, and the file is gone once the
 * object leaves scope. A write cut short by the process's file-size limit returns an error whose
 * text starts with a fixed prefix, and it leaves the directory empty.
 */
#include "services/updater/installer_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivane::services {
namespace {

namespace fs = std::filesystem;

class InstallerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    parent_ = fs::temp_directory_path() / ("lumivane-installer-file-" + std::to_string(::getpid()));
    fs::create_directories(parent_);
  }
  void TearDown() override { fs::remove_all(parent_); }
  bool parent_is_empty() const { return fs::is_empty(parent_); }

  fs::path parent_;
};

TEST_F(InstallerFileTest, WritesTheWholeInstallerAndRemovesItUnlessKept) {
  const std::vector<std::uint8_t> bytes(100000, 0x5a);
  {
    auto file = InstallerFile::write(parent_, "setup.bin", bytes);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(fs::file_size(file->path()), bytes.size());
  }
  EXPECT_TRUE(parent_is_empty());
}

// A write that stops part of the way (here at the process's file size limit)
// is an error, and nothing of the unfinished installer is left behind.
TEST_F(InstallerFileTest, AWriteThatStopsIsAnErrorAndLeavesNothing) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 4096;
  // Without ignoring SIGXFSZ, writing past the 4096-byte limit would end the test process instead
  // of failing the write.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto file = InstallerFile::write(parent_, "setup.bin", std::vector<std::uint8_t>(20000, 1));
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(file);
  // rfind with position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(file.take_error().text.rfind("Could not write the installer (write): ", 0), 0u);
  EXPECT_TRUE(parent_is_empty());
}

}  // namespace
}  // namespace lumivane::services
