# services/updater: the self-updater (release manifest, versions, download,
# minisign check, installer start). The one layer that links libcurl and
# libsodium. The install step has one file per system.
set(LUMIVANE_UPDATER_SOURCES
  content_length.cpp
  download_buffer.cpp
  http_client.cpp
  installer_file.cpp
  minisign.cpp
  release_manifest.cpp
  updater.cpp
  updater_settings.cpp
  windows_installer.cpp)

set(LUMIVANE_UPDATER_POSIX_SOURCES
  posix/install_step.cpp)

set(LUMIVANE_UPDATER_WIN32_SOURCES
  win32/install_step.cpp)
