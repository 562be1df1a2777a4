// The install step on Windows. The verified bytes go to a new folder
// "lumivane-update-<16 hex digits>" in the temporary folder, created so that it
// cannot be one that already exists, as "lumivane-installer.exe" or
// "lumivane-installer.msi", created new. Both inherit the permissions of the
// user's temporary folder, which only the user and the system can read: the
// Windows Installer service, which runs as the system, must read an .msi.
//
// The start goes through the Windows shell (os/win32/shell_open.hpp), which asks for
// elevation when the installer's manifest requires it (a plain process start
// would fail for such a program). msiexec.exe is looked up as every program
// named without a folder is (never in the current folder).

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "os/error_text.hpp"
#include "os/random_bytes.hpp"
#include "os/win32/command_line.hpp"
#include "os/win32/program_search.hpp"
#include "os/win32/shell_open.hpp"
#include "os/win32/unique_handle.hpp"
#include "os/win32/wide_text.hpp"
#include "services/updater/install_step.hpp"
#include "services/updater/windows_installer.hpp"

namespace lumivane::services {
namespace {

namespace fs = std::filesystem;
using os::win32::to_wide;

// At most this much is handed to one WriteFile call.
constexpr std::size_t kMaxWrite = 1 << 30;

Error write_error(std::string_view step, DWORD code) {
  return make_error("Could not write the installer (" + std::string(step) +
                    "): " + os::os_error_text(static_cast<int>(code)));
}

std::wstring random_folder_name() {
  std::array<std::byte, 8> random{};
  os::fill_random_bytes(random);
  std::wstring name = L"lumivane-update-";
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  for (std::byte b : random) {
    name += kDigits[std::to_integer<unsigned>(b) >> 4];
    name += kDigits[std::to_integer<unsigned>(b) & 0xF];
  }
  return name;
}

// The written installer; removed again (file and folder) unless kept.
class PrivateInstallerFile {
 public:
  static Result<PrivateInstallerFile> write(const fs::path& parent, std::wstring_view extension,
                                            std::span<const std::uint8_t> bytes) {
    const fs::path folder = parent / random_folder_name();
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return write_error("folder", GetLastError());
    PrivateInstallerFile file(folder / (L"lumivane-installer" + std::wstring(extension)));

    os::win32::UniqueHandle handle(CreateFileW(file.path_.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return write_error("open", GetLastError());
    file.created_ = true;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - written, kMaxWrite));
      DWORD done = 0;
      if (!WriteFile(handle.get(), bytes.data() + written, chunk, &done, nullptr)) {
        return write_error("write", GetLastError());
      }
      // A write that makes no progress would never end.
      if (done == 0) return write_error("write", ERROR_WRITE_FAULT);
      written += done;
    }
    if (!CloseHandle(handle.release())) return write_error("close", GetLastError());
    return file;
  }

  PrivateInstallerFile(PrivateInstallerFile&& other) noexcept
      : path_(std::move(other.path_)), created_(other.created_), kept_(other.kept_) {
    other.kept_ = true;  // the moved-from object removes nothing
  }
  PrivateInstallerFile& operator=(PrivateInstallerFile&&) = delete;
  ~PrivateInstallerFile() {
    if (kept_ || path_.empty()) return;
    if (created_) DeleteFileW(path_.c_str());
    RemoveDirectoryW(path_.parent_path().c_str());
  }

  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  explicit PrivateInstallerFile(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
  bool created_ = false;
  bool kept_ = false;
};

// What the shell starts: a program file and its parameters.
struct ShellStart {
  std::wstring file;
  std::wstring parameters;
};

Result<ShellStart> nsis_start(const fs::path& installer, InstallMode mode,
                              std::span<const std::string> program_arguments) {
  std::vector<std::string> words = windows_installer_arguments(WindowsInstallerKind::kNsis, mode);
  if (!program_arguments.empty()) {
    words.push_back("/ARGS");
    words.insert(words.end(), program_arguments.begin(), program_arguments.end());
  }
  Result<std::string> parameters = os::win32::command_line_arguments(words);
  if (!parameters) return parameters.take_error();
  return ShellStart{installer.wstring(), to_wide(*parameters)};
}

Result<ShellStart> msi_start(const fs::path& package, InstallMode mode,
                             std::span<const std::string> program_arguments) {
  Result<std::wstring> msiexec = os::win32::find_program(L"msiexec.exe");
  if (!msiexec) return msiexec.take_error();
  std::vector<std::string> words = {"/i", os::win32::to_utf8(package.wstring())};
  for (std::string& word : windows_installer_arguments(WindowsInstallerKind::kMsi, mode)) {
    words.push_back(std::move(word));
  }
  Result<std::string> parameters = os::win32::command_line_arguments(words);
  if (!parameters) return parameters.take_error();
  if (!program_arguments.empty()) {
    Result<std::string> text = os::win32::command_line_arguments(program_arguments);
    if (!text) return text.take_error();
    // A property value in double quotes; a double quote inside it is doubled.
    std::string value;
    for (char c : *text) value += c == '"' ? std::string("\"\"") : std::string(1, c);
    *parameters += " LAUNCHAPPARGS=\"" + value + "\"";
  }
  return ShellStart{std::move(*msiexec), to_wide(*parameters)};
}

}  // namespace

Result<void> start_installer(const InstallerLaunch& launch) {
  const std::optional<WindowsInstallerKind> kind =
      windows_installer_kind_of_url(launch.download_url);
  if (!kind) {
    return make_error("The download is not a Windows installer (.exe or .msi): " +
                      std::string(launch.download_url));
  }
  const bool nsis = *kind == WindowsInstallerKind::kNsis;
  auto file = PrivateInstallerFile::write(launch.parent, nsis ? L".exe" : L".msi", launch.bytes);
  if (!file) return file.take_error();

  Result<ShellStart> start = nsis ? nsis_start(file->path(), launch.mode, launch.program_arguments)
                                  : msi_start(file->path(), launch.mode, launch.program_arguments);
  if (!start) return make_error("Could not start the installer: " + start.error().text);
  if (launch.before_start) launch.before_start();
  if (auto started = os::win32::shell_open(start->file, start->parameters); !started) {
    return make_error("Could not start the installer: " + started.error().text);
  }
  file->keep();
  return success();
}

}  // namespace lumivane::services
