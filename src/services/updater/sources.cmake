# services/updater: the self-updater (release manifest, versions, download,
# minisign check, installer start). The one layer that links libcurl and
# libsodium. A POSIX file with no Win32 counterpart says why on its line.
set(LUMIVANE_UPDATER_SOURCES
  content_length.cpp
  download_buffer.cpp
  minisign.cpp
  release_manifest.cpp
  updater.cpp
  updater_settings.cpp
  windows_installer.cpp)

set(LUMIVANE_UPDATER_POSIX_SOURCES
  http_client.cpp                # libcurl; Windows: win32/no_http_client.cpp (curl not built for mingw-w64)
  transfer_loop.cpp              # libcurl's network thread; Windows: none without libcurl
  installer_file.cpp             # the POSIX install step's file; Windows: win32/install_step.cpp writes its own
  posix/install_step.cpp)

set(LUMIVANE_UPDATER_WIN32_SOURCES
  win32/install_step.cpp
  win32/no_http_client.cpp)
