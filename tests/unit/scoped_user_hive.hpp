#pragma once
// A private current-user registry hive for a test. On Linux it points
// XDG_CONFIG_HOME at a fresh temporary folder (restoring the old value
// afterwards) and writes the hive file lumivane/user.reg inside it; on Windows
// it imports the same file into the user's registry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "os/utf16.hpp"
#include "support/test_environment.hpp"

#ifdef _WIN32
#include <windows.h>

#include "os/win32/child_process.hpp"
#endif

namespace lumivane::testing_support {

#ifdef _WIN32

// On Windows the hive is the user's own registry (Wine's, in the tests): the
// file is imported with regedit as a user would import it, and the program's
// key is removed before and after.
class ScopedUserHive {
 public:
  ScopedUserHive() { remove_key(); }
  ~ScopedUserHive() { remove_key(); }
  ScopedUserHive(const ScopedUserHive&) = delete;
  ScopedUserHive& operator=(const ScopedUserHive&) = delete;

  // Imports `bytes` as a registry file.
  void write(std::string_view bytes) const {
    const std::filesystem::path folder = testing::make_temp_folder("lumivane-hive");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = folder / "user.reg";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good());
    }
    const std::string arguments[] = {"/s", file.string()};
    const auto run = os::win32::run_child_process("regedit", arguments, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_TRUE(run.ok()) << run.error().text;
    ASSERT_EQ(run->exit_code, 0u) << run->standard_error;
  }

 private:
  static void remove_key() {
    (void)RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Lumivane\\Desktop");
  }
};

#else

class ScopedUserHive {
 public:
  ScopedUserHive() {
    std::string pattern = ::testing::TempDir() + "lumivane-hive-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  ~ScopedUserHive() {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScopedUserHive(const ScopedUserHive&) = delete;
  ScopedUserHive& operator=(const ScopedUserHive&) = delete;

  const std::filesystem::path& config_home() const { return root_; }
  std::filesystem::path file() const { return root_ / "lumivane" / "user.reg"; }

  // Writes `bytes` as the hive file, exactly.
  void write(std::string_view bytes) const {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }

 private:
  std::filesystem::path root_;
  std::optional<std::string> saved_;
};

#endif

// "Windows Registry Editor Version 5.00" with CRLF line ends, then `body`.
inline std::string reg_file(std::string_view body) {
  return std::string("Windows Registry Editor Version 5.00\r\n\r\n") + std::string(body);
}

// The UTF-16LE encoding of `text` (UTF-8) behind a BOM, as regedit saves
// exports.
inline std::string utf16le_with_bom(std::string_view text) {
  std::string out = "\xFF\xFE";
  const std::u16string units = os::utf16_from_utf8(text).value();
  for (const char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

// The hex list of `units` as UTF-16LE bytes ("32,00,30,00"), broken after
// every 24 bytes with a "\" line continuation as regedit writes long values.
inline std::string hex_list_of_utf16(std::u16string_view units) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t count = 0;
  for (const char16_t unit : units) {
    for (const unsigned byte : {unit & 0xFFu, unsigned(unit) >> 8}) {
      if (count > 0) out += (count % 24 == 0) ? ",\\\r\n  " : ",";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
      ++count;
    }
  }
  return out;
}

}  // namespace lumivane::testing_support
