#pragma once
// The current user's registry hive, with the Win32 calls' result codes and
// value types. On Windows these are RegOpenKeyExW / RegQueryValueExW /
// RegCloseKey on HKEY_CURRENT_USER; on Linux the hive is a registry export file
// (see registry_hive_file.cpp) read with the same contract.

#include <cstdint>

namespace lumivane::os {

using RegStatus = std::uint32_t;
inline constexpr RegStatus kErrorSuccess = 0;
inline constexpr RegStatus kErrorFileNotFound = 2;
inline constexpr RegStatus kErrorAccessDenied = 5;
inline constexpr RegStatus kErrorInvalidHandle = 6;
inline constexpr RegStatus kErrorInvalidParameter = 87;
inline constexpr RegStatus kErrorMoreData = 234;

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

inline constexpr std::uint32_t kKeyRead = 0x20019;

// An open key. Opaque; owned by the caller until reg_close_key.
struct RegKey;

// `subkey` and `value_name` are NUL-terminated UTF-16 texts.
RegStatus reg_open_current_user_key(const char16_t* subkey, std::uint32_t access, RegKey** key);
// As RegQueryValueExW: on entry *size is the buffer's capacity in bytes; on
// kErrorSuccess it is the value's length, on kErrorMoreData the length needed.
RegStatus reg_query_value(RegKey* key, const char16_t* value_name, std::uint32_t* type,
                          std::uint8_t* data, std::uint32_t* size);
RegStatus reg_close_key(RegKey* key);

}  // namespace lumivane::os
