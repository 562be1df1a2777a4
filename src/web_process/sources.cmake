# web_process: the module WebKit loads into its web processes, Linux only. Its
# own files; the navigation policy and the guard marker come from the app and
# shell/gtk libraries it links.
set(LUMIVANE_WEB_PROCESS_POSIX_SOURCES
  main_document_guard.cpp
  page_script_runner.cpp
  web_process_module.cpp)
