/*
 * Tests how the updater starts a Windows installer. The installer kind comes from the extension of
 * the file name, or of the last path segment of the download address. Each kind and install mode
 * then maps to a fixed argument list.
 */
#include "services/updater/windows_installer.hpp"

#include <gtest/gtest.h>

namespace lumivane::services {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsInstaller, SwitchesPerKindAndMode) {
  using enum InstallMode;
  using enum WindowsInstallerKind;
  // NSIS gets no switches in basicUi mode, and /R accompanies both unattended modes.
  EXPECT_EQ(windows_installer_arguments(kNsis, kPassive), (Args{"/P", "/R"}));
  EXPECT_EQ(windows_installer_arguments(kNsis, kQuiet), (Args{"/S", "/R"}));
  EXPECT_EQ(windows_installer_arguments(kNsis, kBasicUi), Args{});
  EXPECT_EQ(windows_installer_arguments(kMsi, kPassive), Args{"/passive"});
  EXPECT_EQ(windows_installer_arguments(kMsi, kQuiet), Args{"/quiet"});
  EXPECT_EQ(windows_installer_arguments(kMsi, kBasicUi), Args{"/qb+"});
}

// Only the extension counts, and its case is ignored. A bare "exe" has no dot, so it has no kind.
TEST(WindowsInstaller, KindFromFileName) {
  EXPECT_EQ(windows_installer_kind("Lumivane_5.4.0_x86-setup.exe"), WindowsInstallerKind::kNsis);
  EXPECT_EQ(windows_installer_kind("SETUP.EXE"), WindowsInstallerKind::kNsis);
  EXPECT_EQ(windows_installer_kind("Lumivane_5.4.0_x86_en-US.msi"), WindowsInstallerKind::kMsi);
  EXPECT_EQ(windows_installer_kind("Lumivane.Msi"), WindowsInstallerKind::kMsi);
  EXPECT_EQ(windows_installer_kind("Lumivane.zip"), std::nullopt);
  EXPECT_EQ(windows_installer_kind("exe"), std::nullopt);
  EXPECT_EQ(windows_installer_kind(""), std::nullopt);
}

// Only the last segment of the path is read, so the query and fragment are ignored and a trailing
// slash gives no kind. An address with no path gives none, even when its host looks like a file
// name.
TEST(WindowsInstaller, KindFromDownloadAddress) {
  const struct {
    const char* url;
    std::optional<WindowsInstallerKind> kind;
  } cases[] = {
      {"https://releases.example/d/Lumivane_5.4.0_x86-setup.exe", WindowsInstallerKind::kNsis},
      {"https://releases.example/d/Lumivane_5.4.0_x86_en-US.msi?token=a.zip#x",
       WindowsInstallerKind::kMsi},
      {"https://releases.example/d/setup.zip?name=setup.exe", std::nullopt},
      {"https://releases.example/d/setup.exe/", std::nullopt},
      {"https://setup.exe", std::nullopt},
      {"https://setup.exe?x=/a.msi", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_installer_kind_of_url(c.url), c.kind) << c.url;
}

}  // namespace
}  // namespace lumivane::services
