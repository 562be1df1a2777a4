/*
 * Runs read_language_code against a table of hive files written through ScopedUserHive, one case
 * at a time, and compares the two-letter code it returns. The cases cover the four recognised
 * locale numbers, each registry value type, trailing and inner NULs, spaces, values longer than a
 * 2048-byte buffer, missing files, keys or values, malformed and headerless files, letter case,
 * and UTF-16LE, UTF-8-with-BOM and LF-only files. Whatever is not recognised gives "en".
 */
#include "app/language_code.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "unit/scoped_user_hive.hpp"

namespace lumivane::app {
namespace {

using namespace std::string_view_literals;
using testing_support::hex_list_of_utf16;
using testing_support::reg_file;
using testing_support::ScopedUserHive;
using testing_support::utf16le_with_bom;

// The key every hive_with value sits under, ending in CR LF as the .reg lines do.
constexpr char kKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n";

std::string hive_with(std::string_view value_line) {
  return reg_file(std::string(kKeyLine) + std::string(value_line) + "\r\n");
}

// Writes the value as hex(type) from UTF-16 units, so NULs, lone surrogates and non-string types
// can be given exactly. In .reg files 1 is REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY and 7
// REG_MULTI_SZ.
std::string hex_value(std::string_view type, std::u16string_view units) {
  return "\"Language\"=hex(" + std::string(type) + "):" + hex_list_of_utf16(units);
}

// Reads a checked-in .reg file as raw bytes, so its encoding and line ends reach the reader
// unchanged.
std::string fixture(const char* name) {
  std::ifstream in(std::string(LUMIVANE_SOURCE_DIR) + "/tests/fixtures/registry/" + name,
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// 3000 bytes: "2070" and NULs, with `last` as the final code unit.
std::u16string long_value(char16_t last) {
  std::u16string units = u"2070";
  // 1500 UTF-16 units are 3000 bytes. Resizing keeps "2070" at the front and fills the rest with
  // NULs.
  units.resize(1500, u'\0');
  units.back() = last;
  return units;
}

// One table row: the case name for the trace, the hive text to write and the code expected.
struct Case {
  std::string name;
  std::optional<std::string> file;  // nullopt: no hive file at all
  std::string_view expected;
};

// Worked cases: the multi-string "2070\0" "1046" becomes two lines and matches nothing, so it
// gives "en". dword:00000816 is 2070, but a DWORD is not text, so it also gives "en".
std::vector<Case> cases() {
  return {
      {"pt_2070", hive_with("\"Language\"=\"2070\""), "pt"},
      {"pt_1046", hive_with("\"Language\"=\"1046\""), "pt"},
      {"es_1034", hive_with("\"Language\"=\"1034\""), "es"},
      {"fr_1036", hive_with("\"Language\"=\"1036\""), "fr"},
      {"en_1033", hive_with("\"Language\"=\"1033\""), "en"},
      {"one_trailing_nul", hive_with(hex_value("1", u"2070\0"sv)), "pt"},
      {"two_trailing_nuls", hive_with(hex_value("1", u"2070\0\0"sv)), "pt"},
      {"no_nul_at_all", hive_with(hex_value("1", u"2070")), "pt"},
      {"multi_sz_single", hive_with(hex_value("7", u"2070\0\0"sv)), "pt"},
      {"multi_sz_two_strings",
       hive_with(hex_value("7",
                           u"2070\0"
                           u"1046\0\0"sv)),
       "en"},
      {"inner_nul_in_reg_sz_stays",
       hive_with(hex_value("1",
                           u"20\0"
                           u"0\0"sv)),
       "en"},
      {"dword_2070", hive_with("\"Language\"=dword:00000816"), "en"},
      {"binary_2070", hive_with(hex_value("3", u"2070\0"sv)), "en"},
      {"expand_sz_not_expanded", hive_with(hex_value("2", u"2070\0"sv)), "pt"},
      {"leading_space", hive_with("\"Language\"=\" 2070\""), "en"},
      {"trailing_space", hive_with("\"Language\"=\"2070 \""), "en"},
      {"leading_zero", hive_with("\"Language\"=\"02070\""), "en"},
      {"trailing_crlf", hive_with(hex_value("1", u"2070\r\n\0"sv)), "en"},
      {"lower_case_text_is_not_trimmed", hive_with("\"Language\"=\"pt\""), "en"},
      {"unpaired_surrogate", hive_with(hex_value("1", u"207\xD800\0"sv)), "en"},
      // 3000 bytes: only a read of the whole value, after the 2048-byte buffer
      // grew, sees the last code unit.
      {"long_value_all_nuls_after_code", hive_with(hex_value("1", long_value(u'\0'))), "pt"},
      {"long_value_text_at_the_end", hive_with(hex_value("1", long_value(u'x'))), "en"},
      {"long_reg_sz_text", hive_with("\"Language\"=\"" + std::string(1100, '2') + "\""), "en"},
      {"missing_file", std::nullopt, "en"},
      {"missing_key",
       reg_file("[HKEY_CURRENT_USER\\Software\\Lumivane]\r\n\"Language\"=\"2070\"\r\n"), "en"},
      {"key_of_another_hive",
       reg_file("[HKEY_LOCAL_MACHINE\\Software\\Lumivane\\Desktop]\r\n\"Language\"=\"2070\"\r\n"),
       "en"},
      {"missing_value", hive_with("\"Lang\"=\"2070\""), "en"},
      {"malformed_file", hive_with("\"Language\"=\"2070\"\r\nthis is not a registry line"), "en"},
      {"no_header", std::string(kKeyLine) + "\"Language\"=\"2070\"\r\n", "en"},
      {"empty_file", std::string(), "en"},
      {"key_and_value_names_ignore_case",
       reg_file("[hkey_current_user\\SOFTWARE\\lumivane\\DESKTOP]\r\n\"LANGUAGE\"=\"1036\"\r\n"),
       "fr"},
      {"utf16le_with_bom",
       utf16le_with_bom("Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kKeyLine) +
                        "\"Language\"=\"1034\"\r\n"),
       "es"},
      {"utf8_with_bom", "\xEF\xBB\xBF" + hive_with("\"Language\"=\"1036\""), "fr"},
      {"utf8_lf_line_ends",
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\n"
       "\"Language\"=\"1046\"\n",
       "pt"},
      {"regedit_export_fixture", fixture("regedit-export-pt.reg"), "pt"},
      {"hand_written_utf8_fixture", fixture("hand-written-fr.reg"), "fr"},
  };
}

// Each case gets a fresh ScopedUserHive, so one case's file never reaches the next. The
// missing_file case writes nothing at all.
TEST(LanguageCode, RegistryValuesThroughTheUserHiveFile) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ScopedUserHive hive;
    if (c.file) hive.write(*c.file);
    EXPECT_EQ(read_language_code(), c.expected);
  }
}

}  // namespace
}  // namespace lumivane::app
