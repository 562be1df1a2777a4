# printing: the print command, print job and printer list. The printer list has
# one file per system: CUPS through the os layer on POSIX, PowerShell on
# Windows. Built on both systems.
set(LUMIVANE_PRINTING_SOURCES
  list_printers_command.cpp
  print_html_command.cpp
  print_job.cpp
  print_window_label.cpp
  printer_info.cpp
  printer_query_output.cpp)

set(LUMIVANE_PRINTING_POSIX_SOURCES
  posix/printer_list.cpp)

set(LUMIVANE_PRINTING_WIN32_SOURCES
  win32/printer_list.cpp)
