// The print command's spool files: unique, exclusive, owner-only, written
// whole and deleted by their owner.

#include "os/spool_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "os/error_text.hpp"

namespace lumivane::os {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory from mkdtemp, which replaces the XXXXXX in the buffer in place,
// so the pattern must be a writable std::string. TearDown removes the directory and everything
// left in it, ignoring errors.
class PrintSpoolFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumivane-spool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads in binary mode, so bytes such as NUL come back unchanged for exact comparison.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path());
    return all;
  }
  fs::path dir_;
};

TEST_F(PrintSpoolFile, EveryFileGetsANameOfItsOwnWithThePrefixAndSuffix) {
  std::vector<SpoolFile> files;
  std::set<std::string> names;
  // The files are kept alive in a vector, because a SpoolFile deletes its file when destroyed and
  // the directory count below would otherwise miss them.
  for (int i = 0; i < 50; ++i) {
    auto file = SpoolFile::create(dir_, "lumivane-print-731", ".html");
    ASSERT_TRUE(file) << file.error().text;
    const std::string name = file->path().filename().string();
    EXPECT_EQ(name.rfind("lumivane-print-731-", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with(".html")) << name;
    EXPECT_EQ(file->path().parent_path(), dir_);
    names.insert(name);
    files.push_back(std::move(*file));
  }
  // Fifty distinct names and fifty entries show that no create reused or overwrote a name.
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(entries().size(), 50u);
}

TEST_F(PrintSpoolFile, IsARegularFileOnlyItsOwnerMayReadOrWrite) {
  auto file = SpoolFile::create(dir_, "p", ".html");
  ASSERT_TRUE(file);
  struct stat info {};
  // lstat describes a symlink itself rather than its target, so S_ISREG checks the entry as
  // created. Masking with 07777 also catches the setuid, setgid and sticky bits.
  ASSERT_EQ(::lstat(file->path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(PrintSpoolFile, WritesEveryByteAndNothingElse) {
  // The cases are empty, a three-byte string with an inner NUL that a literal alone would cut
  // short, non-ASCII bytes, and 5 MiB plus 7 bytes.
  const std::vector<std::string> contents = {"", "<p>x</p>", std::string("a\0b", 3),
                                             "\xEF\xBB\xBF<p>\xC3\xA9</p>",
                                             std::string(5 * 1024 * 1024 + 7, 'z')};
  for (const auto& content : contents) {
    auto file = SpoolFile::create(dir_, "p", ".html");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all(content));
    ASSERT_TRUE(file->close());
    // The comparison sits inside EXPECT_TRUE, so a failure prints only the size, not megabytes of
    // content.
    EXPECT_TRUE(read(file->path()) == content) << content.size() << " bytes";
  }
}

TEST_F(PrintSpoolFile, IsDeletedByRemoveOrWhenItsOwnerGoes) {
  fs::path removed, dropped, moved_to;
  {
    auto file = SpoolFile::create(dir_, "p", ".html");
    ASSERT_TRUE(file);
    removed = file->path();
    ASSERT_TRUE(file->write_all("x"));
    file->remove();
    EXPECT_FALSE(fs::exists(removed));
    file->remove();  // a second time does nothing
  }
  {
    auto file = SpoolFile::create(dir_, "p", ".html");
    ASSERT_TRUE(file);
    dropped = file->path();
    ASSERT_TRUE(file->write_all("still open"));
    EXPECT_TRUE(fs::exists(dropped));
  }
  EXPECT_FALSE(fs::exists(dropped));
  {
    auto file = SpoolFile::create(dir_, "p", ".html");
    ASSERT_TRUE(file);
    // The moved-from handle is still in scope, and the file still existing shows the move did not
    // delete it.
    SpoolFile owner = std::move(*file);
    moved_to = owner.path();
    EXPECT_TRUE(fs::exists(moved_to));
  }
  EXPECT_FALSE(fs::exists(moved_to));
  // No file from the three blocks is left behind.
  EXPECT_TRUE(entries().empty());
}

TEST_F(PrintSpoolFile, AFolderThatDoesNotExistGivesTheSystemsText) {
  // Errors carry os_error_text of the errno, the text the system itself gives.
  auto file = SpoolFile::create(dir_ / "missing", "p", ".html");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text, os_error_text(ENOENT));
}

TEST_F(PrintSpoolFile, AFolderThatIsAFileGivesTheSystemsText) {
  std::ofstream(dir_ / "plain") << "x";
  auto file = SpoolFile::create(dir_ / "plain", "p", ".html");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text, os_error_text(ENOTDIR));
}

TEST_F(PrintSpoolFile, AWriteAfterCloseFailsWithTheSystemsText) {
  auto file = SpoolFile::create(dir_, "p", ".html");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->close());
  // A second close succeeds as well; only writing needs an open descriptor.
  ASSERT_TRUE(file->close());
  auto written = file->write_all("x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, os_error_text(EBADF));
}

}  // namespace
}  // namespace lumivane::os
