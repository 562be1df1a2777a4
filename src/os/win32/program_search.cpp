/*
 * Finds a program named without a folder: the running executable's folder, the system folder, the
 * Windows folder, then each PATH entry in order. find_program rebuilds that list on each call,
 * adds ".exe" to a name without an extension, skips every folder that is not absolute, and returns
 * the first candidate that exists and is not a directory.
 */
#include "os/win32/program_search.hpp"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "os/error_text.hpp"

namespace lumivane::os::win32 {
namespace {

// A folder given by a call that reports the size it needs when the buffer is
// too short (GetSystemDirectoryW, GetWindowsDirectoryW).
template <class Call>
std::wstring system_folder(Call call) {
  // A length at least the buffer size means too short and counts the NUL, so resizing to it makes
  // the next call fit. Zero gives an empty folder, later skipped as not absolute.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = call(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
}

std::wstring own_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path().wstring();
    }
    // GetModuleFileNameW truncates without reporting the size it needs, so a full buffer is
    // retried with twice the room.
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring path_variable() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  // The first call's size counts the NUL and this call's return does not, so the resize drops it.
  value.resize(GetEnvironmentVariableW(L"PATH", value.data(), size));
  return value;
}

// The folders in search order; PATH entries may be quoted, empty or relative.
std::vector<std::wstring> search_folders() {
  std::vector<std::wstring> folders = {own_folder(), system_folder(GetSystemDirectoryW),
                                       system_folder(GetWindowsDirectoryW)};
  const std::wstring path = path_variable();
  std::size_t start = 0;
  // Using <= keeps the piece after a final semicolon: "A;;B;" yields A, empty, B, empty, and
  // find_program drops the empty ones.
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    folders.push_back(std::move(entry));
    start = end + 1;
  }
  return folders;
}

bool is_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool is_bare_program_name(std::wstring_view name) {
  return name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

Result<std::wstring> find_program(std::wstring_view name) {
  std::filesystem::path file_name(name);
  // Only the last dot counts: "tool.v2" has an extension and gets no ".exe".
  if (!file_name.has_extension()) file_name += L".exe";
  for (const std::wstring& folder : search_folders()) {
    const std::filesystem::path directory(folder);
    // An empty or relative folder would be looked up in the current folder.
    if (!directory.is_absolute()) continue;
    const std::filesystem::path candidate = directory / file_name;
    if (is_file(candidate)) return candidate.wstring();
  }
  return make_error(os_error_text(ERROR_FILE_NOT_FOUND));
}

}  // namespace lumivane::os::win32
