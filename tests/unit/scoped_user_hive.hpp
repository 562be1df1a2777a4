#pragma once
// A private current-user registry hive for a test: points XDG_CONFIG_HOME at
// a fresh temporary folder (restoring the old value afterwards) and writes
// the hive file lumivane/user.reg inside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "os/utf16.hpp"

namespace lumivane::testing_support {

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
