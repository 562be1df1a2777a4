#include "services/updater/install_step.hpp"

#include <vector>

#include "os/spawn_detached.hpp"
#include "services/updater/installer_file.hpp"

namespace lumivane::services {
namespace {

constexpr std::string_view kInstallerFileName = "lumivane-installer";

}  // namespace

Result<void> start_installer(const InstallerLaunch& launch) {
  auto file = InstallerFile::write(launch.parent, kInstallerFileName, launch.bytes);
  if (!file) return file.take_error();

  if (launch.before_start) launch.before_start();
  std::vector<std::string> argv{file->path().string(), std::string(install_mode_name(launch.mode))};
  argv.insert(argv.end(), launch.program_arguments.begin(), launch.program_arguments.end());
  if (auto started = os::spawn_detached(argv); !started) {
    return make_error("Could not start the installer: " + started.error().text);
  }
  file->keep();
  return success();
}

}  // namespace lumivane::services
