#pragma once
// The self-updater's install step, one per platform: the verified installer is
// written to a fresh private file and started in the configured install mode,
// with the program's own arguments passed on for the program the installer
// starts again.
//
//   Linux    the download is the installer program itself; it runs detached in
//            a session of its own as <file> <mode name> <program arguments...>
//   Windows  the download is an NSIS .exe or an .msi package (told by the
//            download address) and is started through the Windows shell as
//            windows_installer.hpp describes
//
// Nothing is written when the download is not an installer of this platform.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "services/updater/updater_settings.hpp"

namespace lumivane::services {

struct InstallerLaunch {
  std::filesystem::path parent;  // where the private folder of the file is made
  std::string_view download_url;
  std::span<const std::uint8_t> bytes;  // the verified installer
  InstallMode mode = InstallMode::kPassive;
  std::span<const std::string> program_arguments;  // without the program's own path
  std::function<void()> before_start;              // runs right before the start
};

// Succeeds once the installer has been started, and leaves its file in place
// for it. On failure (not an installer, the file cannot be written, the start
// fails) it returns the reason and removes what it wrote.
Result<void> start_installer(const InstallerLaunch& launch);

}  // namespace lumivane::services
