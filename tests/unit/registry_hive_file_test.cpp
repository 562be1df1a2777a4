/*
 * Tests the reader for registry export text and the key-open and value-query calls that read the
 * user hive file. The parse tests wrap lines with reg_file, run parse_registry_export, and look
 * values up through find_key and registry_names_equal, comparing types and raw data bytes. The
 * damage tests require every input to be either accepted or refused whole, never to crash. The
 * fixture tests write a hive through ScopedUserHive, open keys with reg_open_current_user_key,
 * query them with reg_query_value and close each key they opened, checking Windows-style status
 * codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/posix/registry_export_file.hpp"
#include "os/registry.hpp"
#include "unit/scoped_user_hive.hpp"

namespace lumivane::os {
namespace {

using namespace std::string_view_literals;
using testing_support::reg_file;
using testing_support::ScopedUserHive;
using testing_support::utf16le_with_bom;

using Bytes = std::vector<std::uint8_t>;

// Reinterprets the text's chars as bytes without copying; the span is valid only while the text
// is.
std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes each UTF-16 code unit low byte first. For example, u"a" gives 61 00, as in the hex(7)
// case below. Pass views made with sv so that embedded and trailing NULs are kept.
Bytes utf16le(std::u16string_view text) {
  Bytes out;
  for (const char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Returns the first value in the key whose name registry_names_equal accepts, which the tests show
// ignores case. It returns nothing when the key or the value is missing.
std::optional<RegistryValue> value_of(const RegistryExport& hive, std::u16string_view key,
                                      std::u16string_view name) {
  const auto values = hive.find_key(key);
  if (!values) return std::nullopt;
  for (const auto& v : *values) {
    if (registry_names_equal(v.name, name)) return v;
  }
  return std::nullopt;
}

// Reads the fixture in binary mode so the byte-order mark and CR LF pairs reach the parser
// untouched. A missing file gives an empty string, which the tests' size and byte-order-mark
// checks catch.
std::string fixture(const char* name) {
  std::ifstream in(std::string(LUMIVANE_SOURCE_DIR) + "/tests/fixtures/registry/" + name,
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each line goes under one key and must give the listed type and bytes. Quoted strings become
// UTF-16LE with a closing NUL. dword takes one to eight hex digits in either letter case, stored
// low byte first. hex(N) takes its type from the hex number N and its bytes as written, and a
// trailing backslash continues a hex list onto an indented next line.
TEST(RegistryHiveFile, ValueSyntaxes) {
  struct Case {
    const char* line;
    std::uint32_t type;
    Bytes data;
  };
  const std::vector<Case> cases = {
      {R"("v"="2070")", kRegSz, utf16le(u"2070\0"sv)},
      {R"("v"="")", kRegSz, utf16le(u"\0"sv)},
      {R"("v"="C:\\Temp \"x\"")", kRegSz, utf16le(u"C:\\Temp \"x\"\0"sv)},
      {R"("v"="é€")", kRegSz, utf16le(u"é€\0"sv)},
      {R"("v"=dword:00000816)", kRegDword, {0x16, 0x08, 0, 0}},
      {R"("v"=DWORD:FFFFFFFF)", kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}},
      {R"("v"=dword:1)", kRegDword, {1, 0, 0, 0}},
      {R"("v"=hex:)", kRegBinary, {}},
      {R"("v"=hex:01,ab,FF)", kRegBinary, {0x01, 0xAB, 0xFF}},
      {R"("v"=hex: 1 , 2 ,)", kRegBinary, {0x01, 0x02}},
      {R"("v"=hex(0):)", kRegNone, {}},
      {R"("v"=hex(1):32,00,00,00)", kRegSz, {0x32, 0, 0, 0}},
      {R"("v"=hex(2):25,00,00,00)", kRegExpandSz, {0x25, 0, 0, 0}},
      {"\"v\"=hex(7):61,00,00,00,\\\r\n  62,00,00,00,\\\r\n\t00,00", kRegMultiSz,
       utf16le(u"a\0b\0\0"sv)},
      {R"("v"=hex(b):01,00,00,00,00,00,00,00)", kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}},
      {R"("v"=hex(ffff0010):01)", 0xFFFF0010u, {1}},
      {"  \"v\" = \"spaced\"  ", kRegSz, utf16le(u"spaced\0"sv)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string file = reg_file("[HKEY_CURRENT_USER\\K]\r\n" + std::string(c.line) + "\r\n");
    const auto hive = parse_registry_export(span_of(file));
    ASSERT_TRUE(hive.has_value());
    const auto value = value_of(*hive, u"HKEY_CURRENT_USER\\K", u"v");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
  }
}

// Any one fault makes parse_registry_export return nothing rather than a partial hive. The faults
// include a wrong or misplaced header, a value before any key, bad brackets or quotes, an unknown
// escape, malformed dword or hex data, an unknown type word, invalid UTF-8, or an odd-length or
// big-endian UTF-16 file.
TEST(RegistryHiveFile, MalformedFilesAreRejectedWhole) {
  const std::vector<std::string> files = {
      "",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"x\"\r\n",
      "\r\nWindows Registry Editor Version 5.00\r\n",
      "Windows Registry Editor Version 5.0\r\n",
      reg_file("\"v\"=\"value before any key\"\r\n"),
      reg_file("[HKEY_CURRENT_USER\\K\r\n"),
      reg_file("[HKEY_CURRENT_USER\\K] trailing\r\n"),
      reg_file("[]\r\n"),
      reg_file("[\\\\]\r\n"),
      reg_file("[K]\r\nv=\"unquoted name\"\r\n"),
      reg_file("[K]\r\n\"v\"\"missing equals\"\r\n"),
      reg_file("[K]\r\n\"v\"=\"no closing quote\r\n"),
      reg_file("[K]\r\n\"v\"=\"unknown \\n escape\"\r\n"),
      reg_file("[K]\r\n\"v\"=\"text\" after\r\n"),
      reg_file("[K]\r\n\"v\"=dword:\r\n"),
      reg_file("[K]\r\n\"v\"=dword:123456789\r\n"),
      reg_file("[K]\r\n\"v\"=dword:12g4\r\n"),
      reg_file("[K]\r\n\"v\"=hex:123\r\n"),
      reg_file("[K]\r\n\"v\"=hex:01,,02\r\n"),
      reg_file("[K]\r\n\"v\"=hex:zz\r\n"),
      reg_file("[K]\r\n\"v\"=hex(:01\r\n"),
      reg_file("[K]\r\n\"v\"=hex():01\r\n"),
      reg_file("[K]\r\n\"v\"=hex(1)01\r\n"),
      reg_file("[K]\r\n\"v\"=str:x\r\n"),
      reg_file("[K]\r\n\"v\"=\r\n"),
      "Windows Registry Editor Version 5.00\r\n\xC3(\r\n",  // invalid UTF-8
      "\xFF\xFEW",                                          // odd UTF-16 length
      std::string("\xFE\xFF\0W", 4),                        // UTF-16BE
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(parse_registry_export(span_of(file)).has_value());
  }
}

// Lines apply top to bottom like an import. A later section for the same key in another letter
// case adds to it, and "name"=- deletes a value. Assigning to a name that differs only in case
// replaces the value instead of adding one, and [-key] removes the key with its subkeys.
TEST(RegistryHiveFile, LinesApplyInOrderAsAnImport) {
  const std::string file = reg_file(
      "; comment line\r\n"
      "[HKEY_CURRENT_USER\\A\\B\\C]\r\n"
      "\"x\"=\"1\"\r\n"
      "[HKEY_CURRENT_USER\\D]\r\n"
      "\"keep\"=\"1\"\r\n"
      "\"gone\"=\"1\"\r\n"
      "\"Twice\"=\"first\"\r\n"
      "[hkey_current_user\\d]\r\n"
      "\"gone\"=-\r\n"
      "\"TWICE\"=\"second\"\r\n"
      "[HKEY_CURRENT_USER\\E\\F]\r\n"
      "[-HKEY_CURRENT_USER\\E]\r\n"
      "\"ignored\"=\"after a key deletion\"\r\n"
      "[HKEY_CURRENT_USER\\\\G\\]\r\n"
      "@=\"default\"\r\n");
  const auto hive = parse_registry_export(span_of(file));
  ASSERT_TRUE(hive.has_value());

  // Keys that only have subkeys listed exist, with no values.
  ASSERT_TRUE(hive->find_key(u"HKEY_CURRENT_USER\\A").has_value());
  // A key that only appears as part of a longer listed path exists with no values of its own.
  EXPECT_TRUE(hive->find_key(u"HKEY_CURRENT_USER\\A\\B")->empty());
  EXPECT_TRUE(value_of(*hive, u"HKEY_CURRENT_USER\\a\\b\\c", u"X").has_value());
  // Paths match whole components only: nothing below C was listed, and A\BC is a different key
  // from A\B.
  EXPECT_FALSE(hive->find_key(u"HKEY_CURRENT_USER\\A\\B\\C\\D").has_value());
  EXPECT_FALSE(hive->find_key(u"HKEY_CURRENT_USER\\A\\BC").has_value());

  EXPECT_TRUE(value_of(*hive, u"HKEY_CURRENT_USER\\D", u"keep").has_value());
  EXPECT_FALSE(value_of(*hive, u"HKEY_CURRENT_USER\\D", u"gone").has_value());
  EXPECT_EQ(value_of(*hive, u"HKEY_CURRENT_USER\\D", u"twice")->data, utf16le(u"second\0"sv));
  // Only keep and Twice remain: gone was deleted, and the second assignment replaced Twice instead
  // of adding a third value.
  EXPECT_EQ(hive->find_key(u"HKEY_CURRENT_USER\\D")->size(), 2u);

  // The deletion of E also removes the subkey F that was listed before it.
  EXPECT_FALSE(hive->find_key(u"HKEY_CURRENT_USER\\E").has_value());
  EXPECT_FALSE(hive->find_key(u"HKEY_CURRENT_USER\\E\\F").has_value());

  // Empty path components are dropped; @ is the value with the empty name.
  EXPECT_EQ(value_of(*hive, u"HKEY_CURRENT_USER\\G", u"")->data, utf16le(u"default\0"sv));
}

// The fixture is a UTF-16LE export with a byte-order mark. It covers a multi-string value, escaped
// quotes and backslashes, the default value, and a binary value in a subkey.
TEST(RegistryHiveFile, RegeditExportFixtureInUtf16) {
  const std::string file = fixture("regedit-export-pt.reg");
  ASSERT_TRUE(file.starts_with("\xFF\xFE"));
  const auto hive = parse_registry_export(span_of(file));
  ASSERT_TRUE(hive.has_value());
  constexpr std::u16string_view kKey = u"HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop";
  EXPECT_EQ(value_of(*hive, kKey, u"Language")->data, utf16le(u"2070\0"sv));
  EXPECT_EQ(value_of(*hive, kKey, u"RecentPrinters")->type, kRegMultiSz);
  EXPECT_EQ(value_of(*hive, kKey, u"RecentPrinters")->data, utf16le(u"HP LaserJet\0PDF\0\0"sv));
  EXPECT_EQ(value_of(*hive, kKey, u"DataDir")->data, utf16le(u"%LOCALAPPDATA%\\Lumivane\0"sv));
  EXPECT_EQ(value_of(*hive, kKey, u"InstallDir")->data,
            utf16le(u"C:\\Program Files\\Lumivane\0"sv));
  EXPECT_EQ(value_of(*hive, kKey, u"Title")->data, utf16le(u"Lumivane \"Desktop\"\0"sv));
  EXPECT_EQ(value_of(*hive, kKey, u"")->data, utf16le(u"\0"sv));
  EXPECT_EQ(value_of(*hive, u"HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop\\Window", u"Placement")
                ->type,
            kRegBinary);
}

TEST(RegistryHiveFile, DamagedExportsNeverBreakTheReader) {
  // Every truncation of a real export, and every byte of it replaced by a few
  // troublesome values, either parses or is rejected; nothing crashes or throws.
  const std::string original = fixture("regedit-export-pt.reg");
  ASSERT_GT(original.size(), 100u);
  std::size_t parsed = 0;
  // Lengths run from 0 to the full size inclusive. Each odd length cuts a UTF-16 code unit in half
  // and must be refused.
  for (std::size_t length = 0; length <= original.size(); ++length) {
    const auto hive = parse_registry_export(span_of(std::string_view(original).substr(0, length)));
    if (length % 2 == 1) {
      EXPECT_FALSE(hive.has_value()) << length;  // half a UTF-16 code unit
    }
    parsed += hive.has_value();
  }
  for (std::size_t i = 0; i < original.size(); ++i) {
    for (const char replacement : {'\0', '\\', '"', ']', ',', '\n'}) {
      std::string damaged = original;
      damaged[i] = replacement;
      parsed += parse_registry_export(span_of(damaged)).has_value();
    }
  }
  // At least one input must parse, so the loops cannot pass by refusing everything; the
  // full-length truncation is the untouched file.
  EXPECT_GT(parsed, 0u);
}

// The registry calls on the user hive file, with RegQueryValueExW's contract.
class RegistryHiveFileCalls : public ::testing::Test {
 protected:
  // Before each test, writes a fresh hive through utf16le_with_bom: a default value, a string and
  // a dword under one key.
  void SetUp() override {
    hive_.write(
        utf16le_with_bom(reg_file("[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n"
                                  "@=\"default\"\r\n"
                                  "\"Language\"=\"2070\"\r\n"
                                  "\"Count\"=dword:00000003\r\n")));
  }
  void TearDown() override {
    if (key_ != nullptr) {
      EXPECT_EQ(reg_close_key(key_), kErrorSuccess);
    }
  }
  // Closes any key still held, so a test can call open repeatedly without leaking. key_ is reset
  // to null first, and a failed open must leave it null, which one test checks.
  RegStatus open(const char16_t* subkey) {
    if (key_ != nullptr) reg_close_key(key_);
    key_ = nullptr;
    return reg_open_current_user_key(subkey, kKeyRead, &key_);
  }

  ScopedUserHive hive_;
  RegKey* key_ = nullptr;
};

TEST_F(RegistryHiveFileCalls, QueryFollowsTheWin32Contract) {
  ASSERT_EQ(open(u"Software\\Lumivane\\Desktop"), kErrorSuccess);
  ASSERT_NE(key_, nullptr);
  const Bytes expected = utf16le(u"2070\0"sv);

  // No buffer: the size only.
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  EXPECT_EQ(reg_query_value(key_, u"Language", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(type, kRegSz);

  // Too small: ERROR_MORE_DATA with the size needed and the type; nothing written.
  std::uint8_t small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  type = 0;
  size = sizeof small;
  EXPECT_EQ(reg_query_value(key_, u"Language", &type, small, &size), kErrorMoreData);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(type, kRegSz);

  // Large enough: copied, size set to the length.
  std::uint8_t buffer[64] = {};
  size = sizeof buffer;
  // Value names match regardless of case here too.
  EXPECT_EQ(reg_query_value(key_, u"language", &type, buffer, &size), kErrorSuccess);
  EXPECT_EQ(Bytes(buffer, buffer + size), expected);

  // Exactly large enough.
  size = static_cast<std::uint32_t>(expected.size());
  EXPECT_EQ(reg_query_value(key_, u"Language", nullptr, buffer, &size), kErrorSuccess);

  // The default value, by a null or empty name.
  size = sizeof buffer;
  EXPECT_EQ(reg_query_value(key_, nullptr, &type, buffer, &size), kErrorSuccess);
  EXPECT_EQ(Bytes(buffer, buffer + size), utf16le(u"default\0"sv));
  size = sizeof buffer;
  EXPECT_EQ(reg_query_value(key_, u"", &type, buffer, &size), kErrorSuccess);

  size = sizeof buffer;
  EXPECT_EQ(reg_query_value(key_, u"Count", &type, buffer, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes{3, 0, 0, 0}));

  size = sizeof buffer;
  EXPECT_EQ(reg_query_value(key_, u"Missing", &type, buffer, &size), kErrorFileNotFound);
  // A buffer without a size pointer is refused, while asking for no type, data or size succeeds
  // for an existing value. A null key handle is reported as an invalid handle.
  EXPECT_EQ(reg_query_value(key_, u"Language", &type, buffer, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(reg_query_value(key_, u"Language", nullptr, nullptr, nullptr), kErrorSuccess);
  EXPECT_EQ(reg_query_value(nullptr, u"Language", &type, buffer, &size), kErrorInvalidHandle);
}

// Paths are taken from the current user's root and match regardless of case. Parents of listed
// keys exist, and an empty or null path means the root. A leading backslash or a HKEY_CURRENT_USER
// prefix finds nothing.
TEST_F(RegistryHiveFileCalls, OpenFindsKeysUnderTheCurrentUser) {
  EXPECT_EQ(open(u"SOFTWARE\\lumivane\\desktop"), kErrorSuccess);
  EXPECT_EQ(open(u"Software\\Lumivane"), kErrorSuccess);  // a parent of a listed key
  EXPECT_EQ(open(u"Software"), kErrorSuccess);
  EXPECT_EQ(open(u""), kErrorSuccess);  // the hive's root
  EXPECT_EQ(open(nullptr), kErrorSuccess);
  EXPECT_EQ(open(u"Software\\Lumivane\\Desktop\\Missing"), kErrorFileNotFound);
  EXPECT_EQ(key_, nullptr);
  EXPECT_EQ(open(u"\\Software\\Lumivane\\Desktop"), kErrorFileNotFound);
  EXPECT_EQ(open(u"HKEY_CURRENT_USER\\Software"), kErrorFileNotFound);
  // A null out pointer is refused as a parameter error, and closing a null key is reported as an
  // invalid handle.
  EXPECT_EQ(reg_open_current_user_key(u"Software", kKeyRead, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(reg_close_key(nullptr), kErrorInvalidHandle);
}

// An open key keeps what was read when it was opened: queries still work after the file is
// deleted, while a new open finds nothing.
TEST_F(RegistryHiveFileCalls, AnOpenKeyKeepsItsValuesWhenTheFileChanges) {
  ASSERT_EQ(open(u"Software\\Lumivane\\Desktop"), kErrorSuccess);
  std::filesystem::remove(hive_.file());
  std::uint32_t size = 0;
  EXPECT_EQ(reg_query_value(key_, u"Language", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(open(u"Software\\Lumivane\\Desktop"), kErrorFileNotFound);
}

TEST_F(RegistryHiveFileCalls, UnreadableFilesAreMissingKeys) {
  // A folder where the file should be.
  std::filesystem::remove(hive_.file());
  std::filesystem::create_directory(hive_.file());
  EXPECT_EQ(open(u"Software\\Lumivane\\Desktop"), kErrorFileNotFound);
  std::filesystem::remove(hive_.file());

  // A malformed file: the whole file counts as absent.
  hive_.write(
      reg_file("[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n\"Language\"=2070\r\n"));
  EXPECT_EQ(open(u"Software\\Lumivane\\Desktop"), kErrorFileNotFound);
}

// With XDG_CONFIG_HOME set empty, set relative, or unset, the key must be found in
// HOME/.config/lumivane/user.reg. HOME is saved here and put back or unset at the end.
TEST(RegistryHiveFile, FallsBackToTheHomeConfigFolder) {
  ScopedUserHive hive;  // owns a temporary folder and restores XDG_CONFIG_HOME
  const std::filesystem::path home = hive.config_home() / "home";
  std::filesystem::create_directories(home / ".config" / "lumivane");
  std::ofstream(home / ".config" / "lumivane" / "user.reg", std::ios::binary)
      << reg_file("[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n");

  const char* old_home = std::getenv("HOME");
  // The value is copied because a later setenv on HOME may invalidate the pointer getenv returned.
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  RegKey* key = nullptr;
  for (const char* xdg : {"", "relative/config"}) {
    SCOPED_TRACE(xdg);
    ::setenv("XDG_CONFIG_HOME", xdg, 1);
    ASSERT_EQ(reg_open_current_user_key(u"Software\\Lumivane\\Desktop", kKeyRead, &key),
              kErrorSuccess);
    reg_close_key(key);
  }
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(reg_open_current_user_key(u"Software\\Lumivane\\Desktop", kKeyRead, &key),
            kErrorSuccess);
  reg_close_key(key);
  if (old_home) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace lumivane::os
