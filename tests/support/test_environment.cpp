/*
 * Wraps environment access and temporary folders for each platform: on Windows through the
 * wide-character API with UTF-8 conversion, elsewhere through getenv, setenv and unsetenv.
 * make_temp_folder is shared by both and tries random names until one can be created.
 */
#include "support/test_environment.hpp"

#include <cstdlib>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "os/win32/wide_text.hpp"
#endif

namespace lumivane::testing {

#ifdef _WIN32

std::optional<std::string> get_env(const char* name) {
  const std::wstring wide = os::win32::to_wide(name);
  // Called with no buffer, this returns the size needed including the terminating null; 0 is taken
  // as an unset variable.
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  // The second call returns the length without the terminator, so resizing drops the trailing
  // null.
  value.resize(length);
  return os::win32::to_utf8(value);
}

void set_env(const char* name, const std::optional<std::string>& value) {
  const std::wstring wide = os::win32::to_wide(name);
  if (value) {
    SetEnvironmentVariableW(wide.c_str(), os::win32::to_wide(*value).c_str());
  } else {
    SetEnvironmentVariableW(wide.c_str(), nullptr);
  }
}

bool running_under_wine() {
  // Wine's ntdll exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Only the export's presence is checked; the function is never called.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#else

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

bool running_under_wine() {
  return false;
}

#endif

std::filesystem::path make_temp_folder(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device device;
  // Up to 100 random names are tried, since a name already taken just makes create_directory
  // return false; an empty path comes back when all fail or no temporary folder is known.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto name = std::string(prefix) + "-" + std::to_string(device());
    const std::filesystem::path folder = parent / name;
    // create_directory makes it only when nothing of that name was there.
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  return {};
}

}  // namespace lumivane::testing
