# update: the update flow the start page drives. Built on both systems.
set(LUMIVANE_UPDATE_SOURCES
  download_progress.cpp
  update_flow.cpp
  update_scripts.cpp)
