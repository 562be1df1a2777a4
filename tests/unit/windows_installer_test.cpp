#include "services/updater/windows_installer.hpp"

#include <gtest/gtest.h>

namespace lumivane::services {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsInstaller, SwitchesPerKindAndMode) {
  using enum InstallMode;
  using enum WindowsInstallerKind;
  EXPECT_EQ(windows_installer_arguments(kNsis, kPassive), (Args{"/P", "/R"}));
  EXPECT_EQ(windows_installer_arguments(kNsis, kQuiet), (Args{"/S", "/R"}));
  EXPECT_EQ(windows_installer_arguments(kNsis, kBasicUi), Args{});
  EXPECT_EQ(windows_installer_arguments(kMsi, kPassive), Args{"/passive"});
  EXPECT_EQ(windows_installer_arguments(kMsi, kQuiet), Args{"/quiet"});
  EXPECT_EQ(windows_installer_arguments(kMsi, kBasicUi), Args{"/qb+"});
}

TEST(WindowsInstaller, KindFromFileName) {
  EXPECT_EQ(windows_installer_kind("Lumivane_5.4.0_x86-setup.exe"), WindowsInstallerKind::kNsis);
  EXPECT_EQ(windows_installer_kind("SETUP.EXE"), WindowsInstallerKind::kNsis);
  EXPECT_EQ(windows_installer_kind("Lumivane_5.4.0_x86_en-US.msi"), WindowsInstallerKind::kMsi);
  EXPECT_EQ(windows_installer_kind("Lumivane.Msi"), WindowsInstallerKind::kMsi);
  EXPECT_EQ(windows_installer_kind("Lumivane.zip"), std::nullopt);
  EXPECT_EQ(windows_installer_kind("exe"), std::nullopt);
  EXPECT_EQ(windows_installer_kind(""), std::nullopt);
}

}  // namespace
}  // namespace lumivane::services
