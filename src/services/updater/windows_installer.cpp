/*
 * Maps an installer's file name, or the last path segment of its download address, to NSIS
 * (".exe") or MSI (".msi"), and gives the switches for each kind and install mode. The install
 * step calls windows_installer_kind_of_url first and uses the kind to choose the file extension
 * and the launch command.
 */
#include "services/updater/windows_installer.hpp"

#include "base/text.hpp"

namespace lumivane::services {
std::optional<WindowsInstallerKind> windows_installer_kind(std::string_view file_name) {
  if (ends_with_ignoring_ascii_case(file_name, ".exe")) return WindowsInstallerKind::kNsis;
  if (ends_with_ignoring_ascii_case(file_name, ".msi")) return WindowsInstallerKind::kMsi;
  return std::nullopt;
}

std::optional<WindowsInstallerKind> windows_installer_kind_of_url(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  const std::size_t path = url.find('/');
  if (path == std::string_view::npos) return std::nullopt;  // an authority alone
  return windows_installer_kind(url.substr(url.rfind('/') + 1));
}

std::vector<std::string> windows_installer_arguments(WindowsInstallerKind kind, InstallMode mode) {
  if (kind == WindowsInstallerKind::kNsis) {
    switch (mode) {
      case InstallMode::kPassive:
        return {"/P", "/R"};
      case InstallMode::kQuiet:
        return {"/S", "/R"};
      case InstallMode::kBasicUi:
        return {};
    }
  } else {
    switch (mode) {
      case InstallMode::kPassive:
        return {"/passive"};
      case InstallMode::kQuiet:
        return {"/quiet"};
      case InstallMode::kBasicUi:
        return {"/qb+"};
    }
  }
  // Reached only for a mode value outside the three enumerators, which gets no switches.
  return {};
}

}  // namespace lumivane::services
