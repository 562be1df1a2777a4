// The link opener's default handler on Windows: the shell's "open" verb
// starts whatever the user's settings associate with an address's scheme or a
// file's type. The fake installer stands in for that program here, registered
// for a scheme and a file type of the test's own among the classes (which
// Windows keeps under the user's key for a user without rights over the
// machine's); it records how it was started.

#include "os/default_handler.hpp"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/win32/wide_text.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {
namespace {

namespace fs = std::filesystem;
using os::win32::to_wide;

// How long the started handler may take to write its record.
constexpr unsigned long kRecordWaitMilliseconds = 30'000;

constexpr wchar_t kScheme[] = L"lumivane-test-open";
constexpr wchar_t kFileType[] = L".lumivane-test-doc";
constexpr wchar_t kFileClass[] = L"LumivaneTest.Document";

bool set_value(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LSTATUS set =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

// The scheme and the file type, both opened by the fake installer with the
// address or path as its one argument; removed again with the object.
class FakeHandlerRegistration {
 public:
  FakeHandlerRegistration() {
    const std::wstring command =
        L"\"" + (test_program_dir() / "fake-installer.exe").wstring() + L"\" \"%1\"";
    const std::wstring scheme = kScheme;
    const std::wstring file_class = kFileClass;
    ok_ = set_value(scheme, nullptr, L"URL:Lumivane test") &&
          set_value(scheme, L"URL Protocol", L"") &&
          set_value(scheme + L"\\shell\\open\\command", nullptr, command) &&
          set_value(kFileType, nullptr, kFileClass) &&
          set_value(file_class + L"\\shell\\open\\command", nullptr, command);
  }
  ~FakeHandlerRegistration() {
    for (const wchar_t* key : {kScheme, kFileType, kFileClass}) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    }
  }
  FakeHandlerRegistration(const FakeHandlerRegistration&) = delete;
  FakeHandlerRegistration& operator=(const FakeHandlerRegistration&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The words of the handler's command line, once it has run.
std::optional<std::vector<std::string>> handler_words(const fs::path& record) {
  const std::optional<std::string> text = wait_for_file(record, kRecordWaitMilliseconds);
  if (!text) return std::nullopt;
  const std::size_t first = text->find('\n');
  const std::size_t second = text->find('\n', first + 1);
  if (first == std::string::npos || second == std::string::npos) return std::nullopt;
  return parse_command_line(text->substr(first + 1, second - first - 1));
}

}  // namespace

WIN_TEST(addresses_and_files_go_to_the_handler_the_user_associates_with_them) {
  FakeHandlerRegistration registration;
  if (!EXPECT_TRUE(registration.ok())) return;
  ScratchDir dir;
  const fs::path document = dir.path() / "receipt 12.lumivane-test-doc";
  write_file(document, "x");
  const std::vector<std::string> targets = {
      "lumivane-test-open://host/a/b?x=1&y=%20z#part",
      utf8(document),
  };
  int round = 0;
  for (const std::string& target : targets) {
    const fs::path record = dir.path() / ("record-" + std::to_string(round++) + ".txt");
    ScopedEnvironmentVariable recording("LUMIVANE_FAKE_INSTALLER_RECORD", utf8(record));
    const Result<void> opened = os::open_with_default_handler(target);
    if (!check(opened.ok(), target + " opened", __FILE__, __LINE__,
               opened ? "" : opened.error().text)) {
      continue;
    }
    const auto words = handler_words(record);
    if (!check(words.has_value(), target + ": the handler ran", __FILE__, __LINE__)) continue;
    if (!check(words->size() == 2, target + ": one argument", __FILE__, __LINE__)) continue;
    check_equal((*words)[1], target, target + ": the handler's argument", __FILE__, __LINE__);
  }
}

WIN_TEST(an_address_no_handler_can_open_is_an_error_and_starts_nothing) {
  ScratchDir dir;
  const fs::path record = dir.path() / "record.txt";
  ScopedEnvironmentVariable recording("LUMIVANE_FAKE_INSTALLER_RECORD", utf8(record));
  const Result<void> missing = os::open_with_default_handler(utf8(dir.path() / "missing.txt"));
  if (EXPECT_TRUE(!missing.ok())) {
    check(missing.error().text.ends_with(" (os error 2)"), "a missing file is os error 2", __FILE__,
          __LINE__, "  error: " + missing.error().text);
  }
  FakeHandlerRegistration registration;
  const std::string with_nul("lumivane-test-open://host/\0other", 32);
  const Result<void> cut = os::open_with_default_handler(with_nul);
  if (EXPECT_TRUE(!cut.ok())) {
    EXPECT_EQ(cut.error().text, std::string("the address holds a NUL character"));
  }
  EXPECT_TRUE(!os::open_with_default_handler("").ok());
  EXPECT_TRUE(!wait_for_file(record, 500).has_value());
}

}  // namespace lumivane::wintest
