# services: the platform services the pages call (opener, process control, the
# updater's commands). The self-updater itself is in updater/sources.cmake.
# Built on both systems.
set(LUMIVANE_SERVICES_SOURCES
  opener.cpp
  process_control.cpp
  updater_service.cpp)
