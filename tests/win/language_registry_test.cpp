// The interface language read from the real registry (Wine's or Windows'), with
// values written by reg.exe and by regedit.exe imports of UTF-16LE files.

#include <cstdint>
#include <string>
#include <vector>

#include "app/language_code.hpp"
#include "os/registry.hpp"
#include "registry_tools.hpp"
#include "test_harness.hpp"

namespace lumivane::wintest {

namespace {

// One value for reg add: the type and data written as "Language", and the code read_language_code
// must then give.
struct Case {
  std::string type;  // for reg add
  std::string data;
  std::string_view expected;
};

}  // namespace

// Only the exact decimal text of a mapped locale number gives its language; 1033 and 3082 give
// "en". Blanks, a leading zero, letters, an empty string and an unexpanded variable all fall back
// to "en". So do a second string in a multi-string and a DWORD.
WIN_TEST(language_from_values_written_by_reg_add) {
  const std::vector<Case> cases = {
      {"REG_SZ", "2070", "pt"},
      {"REG_SZ", "1046", "pt"},
      {"REG_SZ", "1034", "es"},
      {"REG_SZ", "1036", "fr"},
      {"REG_SZ", "1033", "en"},
      {"REG_SZ", "3082", "en"},
      {"REG_SZ", " 2070", "en"},
      {"REG_SZ", "2070 ", "en"},
      {"REG_SZ", "02070", "en"},
      {"REG_SZ", "", "en"},
      {"REG_SZ", "pt", "en"},
      // 3,002 bytes: read in full after the 2,048-byte buffer grows.
      {"REG_SZ", std::string(1500, '2'), "en"},
      {"REG_EXPAND_SZ", "1034", "es"},
      {"REG_EXPAND_SZ", "%LANG%", "en"},
      {"REG_MULTI_SZ", "2070", "pt"},
      {"REG_MULTI_SZ", "2070\\01046", "en"},
      {"REG_DWORD", "2070", "en"},
  };
  for (const Case& c : cases) {
    // Each case starts with no key, so no value from the case before lingers.
    delete_language_key();
    if (!reg_add_language(c.type, c.data)) continue;
    // The label keeps only the first 12 characters of the data, so the 1,500-character case stays
    // readable.
    check_equal(app::read_language_code(), c.expected, c.type + " \"" + c.data.substr(0, 12) + "\"",
                __FILE__, __LINE__);
  }
}

// regedit imports the fixtures' exact value bytes, reaching cases reg add cannot write. These are
// extra or missing terminators, odd byte counts, an embedded NUL, CRLF, an unpaired surrogate and
// binary data.
WIN_TEST(language_from_regedit_imports) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"sz-one-trailing-nul.reg", "pt"},
      {"sz-two-trailing-nuls.reg", "pt"},
      {"sz-no-terminator.reg", "pt"},
      {"sz-odd-length.reg", "pt"},
      {"sz-embedded-nul.reg", "en"},
      {"sz-crlf.reg", "en"},
      {"sz-unpaired-surrogate.reg", "en"},
      {"multi-sz-one.reg", "pt"},
      {"multi-sz-two.reg", "en"},
      {"expand-sz.reg", "fr"},
      {"binary.reg", "en"},
      // 2,208 bytes: "1034" and 1,100 NULs, past the first read.
      {"sz-long-trailing-nuls.reg", "es"},
  };
  for (const auto& [fixture, expected] : cases) {
    delete_language_key();
    if (!regedit_import(fixture)) continue;
    check_equal(app::read_language_code(), expected, fixture, __FILE__, __LINE__);
  }
}

// A missing key and a key without the value both fall back to "en". The key is deleted at the end,
// so later tests start without it.
WIN_TEST(language_is_en_without_key_or_value) {
  delete_language_key();
  EXPECT_EQ(app::read_language_code(), std::string_view("en"));
  // The key alone, with no "Language" value.
  if (reg_add_language()) EXPECT_EQ(app::read_language_code(), std::string_view("en"));
  delete_language_key();
}

// The size arithmetic the language reader relies on: "1034" in UTF-16LE is 8 bytes, and 1,100 NULs
// add 2,200, for 2,208 in all. A 2,048-byte buffer gets kErrorMoreData with size raised to 2,208,
// and a second query into a buffer of that size succeeds.
WIN_TEST(registry_reports_more_data_with_the_size_needed) {
  delete_language_key();
  if (!regedit_import("sz-long-trailing-nuls.reg")) return;
  os::RegKey* key = nullptr;
  if (!EXPECT_EQ(os::reg_open_current_user_key(u"Software\\Lumivane\\Desktop", os::kKeyRead, &key),
                 os::kErrorSuccess)) {
    return;
  }
  std::vector<std::uint8_t> buffer(2048);
  std::uint32_t type = 0;
  std::uint32_t size = 2048;
  EXPECT_EQ(os::reg_query_value(key, u"Language", &type, buffer.data(), &size), os::kErrorMoreData);
  EXPECT_EQ(size, 2208u);
  buffer.resize(size);
  EXPECT_EQ(os::reg_query_value(key, u"Language", &type, buffer.data(), &size), os::kErrorSuccess);
  EXPECT_EQ(type, os::kRegSz);
  EXPECT_EQ(size, 2208u);
  // UTF-16LE puts a zero byte after each ASCII digit, so "1034" is these 8 bytes.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), std::string("1\0"
                                                                         "0\0"
                                                                         "3\0"
                                                                         "4\0",
                                                                         8));

  std::uint32_t missing_size = 2048;
  // A missing value reports kErrorFileNotFound, not more data, although the buffer given is the
  // same.
  EXPECT_EQ(os::reg_query_value(key, u"NoSuchValue", &type, buffer.data(), &missing_size),
            os::kErrorFileNotFound);
  EXPECT_EQ(os::reg_close_key(key), os::kErrorSuccess);

  os::RegKey* missing = nullptr;
  EXPECT_EQ(os::reg_open_current_user_key(u"Software\\Lumivane\\NoSuchKey", os::kKeyRead, &missing),
            os::kErrorFileNotFound);
  // A failed open leaves the out pointer null.
  EXPECT_TRUE(missing == nullptr);
  delete_language_key();
}

}  // namespace lumivane::wintest
