// The print command's spool file on Windows: a fresh name per file, created
// new with an access list for the user alone, written whole, readable once
// closed, and deleted by its owner.

#include "os/spool_file.hpp"

#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "os/win32/unique_handle.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {
namespace {

namespace fs = std::filesystem;

std::size_t entry_count(const fs::path& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
  return count;
}

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The calling user's token record, which holds the user's security identifier.
std::vector<std::byte> current_user() {
  os::win32::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return {};
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<std::byte> user(size);
  if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return {};
  return user;
}

}  // namespace

WIN_TEST(spool_files_are_written_whole_and_deleted_by_their_owner) {
  ScratchDir dir;
  const std::vector<std::string> contents = {"", "<p>x</p>", std::string("a\0b\r\n", 5),
                                             "\xEF\xBB\xBF<p>\xC3\xA9</p>",
                                             std::string(5 * 1024 * 1024 + 7, 'z')};
  for (const std::string& content : contents) {
    const std::string label = "content of " + std::to_string(content.size()) + " bytes";
    auto file = os::SpoolFile::create(dir.path(), "lumivane-print-731", ".html");
    if (!check(file.ok(), label + ": created", __FILE__, __LINE__, file ? "" : file.error().text)) {
      continue;
    }
    const std::string name = utf8(file->path().filename());
    check(name.starts_with("lumivane-print-731-") && name.ends_with(".html"),
          label + ": named " + name, __FILE__, __LINE__);
    EXPECT_TRUE(file->path().parent_path() == dir.path());
    EXPECT_TRUE(file->write_all(content).ok());
    EXPECT_TRUE(file->close().ok());
    EXPECT_TRUE(file->close().ok());
    // Closed, it stays on disk for the print window's web view to read.
    check_equal(read_file(file->path()) == content, true, label + ": read back", __FILE__,
                __LINE__);
    const fs::path path = file->path();
    file->remove();
    check_equal(fs::exists(path), false, label + ": deleted", __FILE__, __LINE__);
  }
  EXPECT_EQ(entry_count(dir.path()), std::size_t{0});
}

WIN_TEST(every_spool_file_has_a_name_of_its_own_and_goes_with_its_owner) {
  ScratchDir dir;
  {
    std::vector<os::SpoolFile> files;
    std::set<fs::path> names;
    for (int i = 0; i < 20; ++i) {
      auto file = os::SpoolFile::create(dir.path(), "lumivane-print-9", ".html");
      if (!EXPECT_TRUE(file.ok())) return;
      names.insert(file->path().filename());
      files.push_back(std::move(*file));
    }
    EXPECT_EQ(names.size(), std::size_t{20});
    EXPECT_EQ(entry_count(dir.path()), std::size_t{20});
  }
  EXPECT_EQ(entry_count(dir.path()), std::size_t{0});
}

WIN_TEST(a_spool_file_grants_access_to_its_user_alone) {
  ScratchDir dir;
  auto file = os::SpoolFile::create(dir.path(), "p", ".html");
  if (!EXPECT_TRUE(file.ok())) return;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      GetNamedSecurityInfoW(file->path().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &acl, nullptr, &descriptor);
  if (!EXPECT_EQ(read, DWORD{ERROR_SUCCESS})) return;
  const std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
  if (!EXPECT_TRUE(acl != nullptr)) return;
  const std::vector<std::byte> user = current_user();
  if (!EXPECT_TRUE(!user.empty())) return;
  PSID user_sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  // Windows keeps the one entry the file was made with. Wine keeps the file's
  // Unix mode instead and reads it back as entries for the owner and for the
  // system account; a file made without an access list of its own also gets
  // one for everyone.
  bool user_has_all = false;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (!EXPECT_TRUE(GetAce(acl, i, &entry))) return;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = &allowed->SidStart;
    const bool is_user = EqualSid(sid, user_sid);
    const bool is_system = IsWellKnownSid(sid, WinLocalSystemSid);
    check(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && (is_user || is_system),
          "entry " + std::to_string(i) + " allows only the user or the system", __FILE__, __LINE__);
    if (is_user && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) user_has_all = true;
  }
  EXPECT_TRUE(user_has_all);
}

WIN_TEST(a_spool_file_in_a_missing_folder_is_the_systems_error_and_leaves_nothing) {
  ScratchDir dir;
  auto file = os::SpoolFile::create(dir.path() / "missing", "p", ".html");
  if (!EXPECT_TRUE(!file.ok())) return;
  // ERROR_PATH_NOT_FOUND, in the form pages are given.
  check(file.error().text.ends_with(" (os error 3)"), "the error names os error 3", __FILE__,
        __LINE__, "  error: " + file.error().text);
  EXPECT_EQ(entry_count(dir.path()), std::size_t{0});
}

}  // namespace lumivane::wintest
