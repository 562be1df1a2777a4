#pragma once
// Reader of registry export files, the text format that regedit writes and
// imports: the header line "Windows Registry Editor Version 5.00", then key
// lines "[HKEY_CURRENT_USER\Software\...]" each followed by its values:
//
//   "name"="text"            REG_SZ; \\ and \" are the only escapes
//   @="text"                 the key's default value (empty name)
//   "name"=dword:00000816    REG_DWORD, one to eight hex digits
//   "name"=hex:01,02         REG_BINARY
//   "name"=hex(7):32,00,\    type 7 (REG_MULTI_SZ) raw bytes; hex(N) for any
//     00,00                  type N; a trailing "\" continues the line
//   "name"=-                 deletes the value
//   [-HKEY_...\Key]          deletes the key and its subkeys
//   ; comment
//
// The file is UTF-16LE with a byte-order mark (as regedit writes it) or UTF-8
// (with or without one); lines end in CRLF or LF. Lines apply in order, as an
// import would. Key paths and value names compare case-insensitively for ASCII
// letters. A file that breaks any of these rules is rejected as a whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::os {

struct RegistryValue {
  std::u16string name;  // empty for the default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;  // as the registry stores it; REG_SZ is UTF-16LE + NUL
};

struct RegistryExportKey {
  std::vector<std::u16string> path;  // components, e.g. {u"HKEY_CURRENT_USER", u"Software"}
  std::vector<RegistryValue> values;
};

class RegistryExport {
 public:
  // The values of the key at `path` (components separated by '\'). A key
  // that only exists because a subkey of it is listed has no values; a key
  // that is not there gives nullopt.
  std::optional<std::vector<RegistryValue>> find_key(std::u16string_view path) const;

  std::vector<RegistryExportKey> keys;
};

// nullopt when `file` is not a well-formed registry export file.
std::optional<RegistryExport> parse_registry_export(std::span<const std::uint8_t> file);

// ASCII case-insensitive equality, as key paths and value names compare.
bool registry_names_equal(std::u16string_view a, std::u16string_view b);

}  // namespace lumivane::os
