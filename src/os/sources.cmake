# os: the operating-system layer. The platform-neutral files first, then each
# system's own; a POSIX file with no Win32 counterpart says why on its line.
set(LUMIVANE_OS_SOURCES
  end_process.cpp
  print_limits.cpp
  spool_file.cpp
  spool_file_name.cpp
  url_path_segment.cpp
  utf16.cpp
  windows_file_url.cpp)

set(LUMIVANE_OS_POSIX_SOURCES
  posix/default_handler.cpp
  posix/error_text.cpp
  posix/fatal_exit.cpp
  posix/file_url.cpp
  posix/process_arguments.cpp
  posix/process_id.cpp
  posix/random_bytes.cpp
  posix/registry_export_file.cpp     # the registry's stand-in; Windows: win32/registry.cpp
  posix/registry_hive_file.cpp       # the registry's stand-in; Windows: win32/registry.cpp
  posix/spawn_detached.cpp           # the installer's start; Windows: win32/child_process.cpp
  posix/spool_file.cpp
  posix/temp_dir.cpp
  posix/thread.cpp)

set(LUMIVANE_OS_WIN32_SOURCES
  win32/child_process.cpp
  win32/command_line.cpp
  win32/default_handler.cpp
  win32/error_text.cpp
  win32/fatal_exit.cpp
  win32/file_url.cpp
  win32/hresult_text.cpp
  win32/printer_query.cpp
  win32/process_arguments.cpp
  win32/process_id.cpp
  win32/program_search.cpp
  win32/random_bytes.cpp
  win32/registry.cpp
  win32/shell_open.cpp
  win32/spool_file.cpp
  win32/system_message.cpp
  win32/temp_dir.cpp
  win32/thread.cpp
  win32/wide_text.cpp)

# The printer list from CUPS: a library of its own (lumivane_os_printers), the
# one place that links CUPS. On Windows the printing layer asks PowerShell
# instead (printing/win32/printer_list.cpp over win32/printer_query.cpp).
set(LUMIVANE_OS_PRINTERS_POSIX_SOURCES
  posix/printers_cups.cpp)
