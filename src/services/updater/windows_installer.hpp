#pragma once
// How the Windows build starts a downloaded installer in each install mode:
//
//   kind  | command                          | passive     | quiet       | basicUi
//   .exe  | <installer> <switches>           | /P /R       | /S /R       | (none)
//   .msi  | msiexec.exe /i <installer> <sw.> | /passive    | /quiet      | /qb+
//
// The .exe is an NSIS installer: /S is NSIS's silent switch; /P (progress only,
// no questions) and /R (start the program again when done) are switches of the
// product's installer script.
//
// The program's own command-line arguments travel on to the program that the
// installer starts again: after "/ARGS" at the end of an NSIS installer's
// command line, each one a word; in the LAUNCHAPPARGS property of an MSI
// package, as one command-line text. Neither is added when there are none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/updater/updater_settings.hpp"

namespace lumivane::services {

enum class WindowsInstallerKind { kNsis, kMsi };

// From the installer's file name: ".exe" or ".msi", in any letter case.
std::optional<WindowsInstallerKind> windows_installer_kind(std::string_view file_name);
// From the download address: the file name is its path's last segment (the
// query and fragment are not part of it).
std::optional<WindowsInstallerKind> windows_installer_kind_of_url(std::string_view url);

// The switches that follow the installer (".exe") or "/i <installer>" (".msi").
std::vector<std::string> windows_installer_arguments(WindowsInstallerKind kind, InstallMode mode);

}  // namespace lumivane::services
