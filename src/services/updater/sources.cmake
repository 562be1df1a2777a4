# services/updater: the self-updater (release manifest, versions, download,
# minisign check, installer start). The one layer that links libcurl and
# libsodium. A POSIX file with no Win32 counterpart says why on its line.
set(LUMIVANE_UPDATER_SOURCES
  content_length.cpp
  download_buffer.cpp
  http_client.cpp
  minisign.cpp
  release_manifest.cpp
  transfer_loop.cpp
  updater.cpp
  updater_settings.cpp
  windows_installer.cpp)

set(LUMIVANE_UPDATER_POSIX_SOURCES
  installer_file.cpp             # the POSIX install step's file; Windows: win32/install_step.cpp writes its own
  posix/install_step.cpp)

set(LUMIVANE_UPDATER_WIN32_SOURCES
  win32/install_step.cpp)
