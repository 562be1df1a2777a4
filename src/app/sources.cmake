# app: start-up, the setup step, the navigation policy and command dispatch.
# Built on both systems. main.cpp is the program's composition root (it picks
# the window shell backend), built into the executable rather than the layer.
set(LUMIVANE_APP_SOURCES
  dispatch_command.cpp
  language_code.cpp
  main_navigation_filter.cpp
  navigation_policy.cpp
  run_app.cpp
  setup_app.cpp)

set(LUMIVANE_APP_MAIN_POSIX_SOURCES
  main.cpp)
