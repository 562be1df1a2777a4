// The current user's registry hive through the Win32 registry calls. A RegKey*
// is the HKEY itself; the result codes and value types are the system's own.

#include "os/registry.hpp"

#include <windows.h>

namespace lumivane::os {

// These checks let the casts below pass the portable constants, statuses and UTF-16 text to the
// Win32 calls unchanged; a mismatch stops the build.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(kKeyRead == KEY_READ);
static_assert(kErrorMoreData == ERROR_MORE_DATA && kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegMultiSz == REG_MULTI_SZ);
static_assert(kRegDword == REG_DWORD && kRegBinary == REG_BINARY && kRegQword == REG_QWORD);

namespace {

HKEY to_hkey(RegKey* key) {
  return reinterpret_cast<HKEY>(key);
}
const wchar_t* to_wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace

RegStatus reg_open_current_user_key(const char16_t* subkey, std::uint32_t access, RegKey** key) {
  HKEY handle = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, to_wide(subkey), 0, access, &handle);
  *key = status == ERROR_SUCCESS ? reinterpret_cast<RegKey*>(handle) : nullptr;
  return static_cast<RegStatus>(status);
}

RegStatus reg_query_value(RegKey* key, const char16_t* value_name, std::uint32_t* type,
                          std::uint8_t* data, std::uint32_t* size) {
  // Type and size are in-out; a null pointer becomes a null argument, so that part is neither
  // asked for nor written back. With data null only type and size are filled; a buffer that is too
  // short gives kErrorMoreData with size set to the bytes needed.
  DWORD value_type = type != nullptr ? *type : 0;
  DWORD value_size = size != nullptr ? *size : 0;
  const LSTATUS status =
      RegQueryValueExW(to_hkey(key), to_wide(value_name), nullptr, type ? &value_type : nullptr,
                       data, size ? &value_size : nullptr);
  if (type != nullptr) *type = value_type;
  if (size != nullptr) *size = value_size;
  return static_cast<RegStatus>(status);
}

RegStatus reg_close_key(RegKey* key) {
  // Returns the raw status; the key must not be used after this call.
  return static_cast<RegStatus>(RegCloseKey(to_hkey(key)));
}

}  // namespace lumivane::os
