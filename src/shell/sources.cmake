# shell: the backend-neutral window shell (the API the program's code sits on).
# Built on both systems; the GTK backend is in gtk/sources.cmake.
set(LUMIVANE_SHELL_SOURCES
  app_builder.cpp
  bridge_decision.cpp
  bridge_message.cpp
  bridge_pieces.cpp
  bridge_script.cpp
  command_args.cpp
  core_commands.cpp
  embedded_protocol.cpp
  invoke_key.cpp
  not_offered.cpp
  plugin_command.cpp
  shell.cpp
  thread_check.cpp)
