# shell/gtk: the GTK 3 + WebKitGTK backend, Linux only. The one layer of the
# program that links GTK and WebKit; the web-process module (src/web_process)
# links this library for the pieces the two sides share.
set(LUMIVANE_SHELL_GTK_POSIX_SOURCES
  builtin_scheme.cpp
  gtk_print_view.cpp
  gtk_shell.cpp
  gtk_shell_backend.cpp
  guard_marker.cpp
  main_document_guard.cpp
  main_loop.cpp
  navigation_guard.cpp
  page_script.cpp
  script_reply.cpp
  spare_web_views.cpp
  web_process_module.cpp)
