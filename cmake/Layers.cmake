# The program's layers (DESIGN section 2), one static library each, linked to
# the libraries each really uses and no others. Both builds include this file,
# the Linux one (CMakeLists.txt) and the Windows one (win/CMakeLists.txt), and
# take every layer's files from the sources.cmake in its folder: a file added
# to a layer is built on both systems unless its folder's list says why not.
#
# In each sources.cmake, <PREFIX>_SOURCES names the platform-neutral files,
# <PREFIX>_POSIX_SOURCES and <PREFIX>_WIN32_SOURCES each system's own.
#
# The including build sets LUMIVANE_ROOT and LUMIVANE_GENERATED_DIR, puts the
# embedded-file table in LUMIVANE_GENERATED_SOURCES and defines the third-party
# libraries as INTERFACE targets named lumivane_dep_<name>: threads, json,
# asio, boost_url and brotlidec; curl and sodium where the self-updater's
# network and signature code is built; cups on POSIX; gtk and web_extension
# where the GTK backend is built.

foreach(folder IN ITEMS base os runtime config shell shell/gtk services services/updater
                        printing update app web_process)
  include(${LUMIVANE_ROOT}/src/${folder}/sources.cmake)
endforeach()

# The files of one layer for the system being built for, as full paths.
function(lumivane_layer_files out folder prefix)
  set(files ${${prefix}_SOURCES})
  if(WIN32)
    list(APPEND files ${${prefix}_WIN32_SOURCES})
  else()
    list(APPEND files ${${prefix}_POSIX_SOURCES})
  endif()
  list(TRANSFORM files PREPEND ${LUMIVANE_ROOT}/src/${folder}/)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# What every layer and everything built on them shares: the source folder and
# the generated headers on the include path, and the definitions that headers
# read (every translation unit must see the same).
add_library(lumivane_settings INTERFACE)
target_include_directories(lumivane_settings INTERFACE ${LUMIVANE_ROOT}/src
  ${LUMIVANE_GENERATED_DIR})
target_compile_definitions(lumivane_settings INTERFACE ASIO_NO_DEPRECATED)
if(LUMIVANE_THREAD_CHECKS)
  target_compile_definitions(lumivane_settings INTERFACE LUMIVANE_THREAD_CHECKS)
endif()
if(WIN32)
  target_compile_definitions(lumivane_settings INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

# lumivane_add_layer(<target> <folder> <prefix> [extra sources...]): the layer's
# static library. On Linux it is position-independent with hidden symbols, so
# that the web-process module (a shared object) can take its parts from the
# same libraries as the program.
function(lumivane_add_layer target folder prefix)
  lumivane_layer_files(files ${folder} ${prefix})
  add_library(${target} STATIC ${files} ${ARGN})
  target_link_libraries(${target} PUBLIC lumivane_settings)
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

lumivane_add_layer(lumivane_base base LUMIVANE_BASE)

lumivane_add_layer(lumivane_os os LUMIVANE_OS)
target_link_libraries(lumivane_os PUBLIC lumivane_base PRIVATE lumivane_dep_threads)
if(NOT WIN32)
  lumivane_add_layer(lumivane_os_printers os LUMIVANE_OS_PRINTERS)
  target_link_libraries(lumivane_os_printers PUBLIC lumivane_os PRIVATE lumivane_dep_cups)
endif()

lumivane_add_layer(lumivane_runtime runtime LUMIVANE_RUNTIME)
target_link_libraries(lumivane_runtime PUBLIC lumivane_base lumivane_dep_asio lumivane_dep_threads)

lumivane_add_layer(lumivane_config config LUMIVANE_CONFIG ${LUMIVANE_GENERATED_SOURCES})
target_link_libraries(lumivane_config PUBLIC lumivane_os lumivane_base lumivane_dep_json
  PRIVATE lumivane_dep_boost_url lumivane_dep_brotlidec)

lumivane_add_layer(lumivane_config_table_builder config LUMIVANE_CONFIG_TABLE_BUILDER)
target_link_libraries(lumivane_config_table_builder PUBLIC lumivane_config
  PRIVATE lumivane_dep_brotlienc)

lumivane_add_layer(lumivane_shell shell LUMIVANE_SHELL)
target_link_libraries(lumivane_shell PUBLIC lumivane_config lumivane_runtime lumivane_os
  lumivane_base lumivane_dep_json)

lumivane_add_layer(lumivane_updater services/updater LUMIVANE_UPDATER)
# minisign.hpp hands libsodium's hash state to its users.
target_link_libraries(lumivane_updater PUBLIC lumivane_runtime lumivane_os lumivane_base
  lumivane_dep_sodium PRIVATE lumivane_dep_json lumivane_dep_curl)

lumivane_add_layer(lumivane_services services LUMIVANE_SERVICES)
target_link_libraries(lumivane_services PUBLIC lumivane_updater lumivane_shell lumivane_config
  lumivane_runtime lumivane_os lumivane_base PRIVATE lumivane_dep_json)

lumivane_add_layer(lumivane_printing printing LUMIVANE_PRINTING)
target_link_libraries(lumivane_printing PUBLIC lumivane_shell lumivane_config lumivane_runtime
  lumivane_os lumivane_base PRIVATE lumivane_dep_json)
if(NOT WIN32)
  target_link_libraries(lumivane_printing PRIVATE lumivane_os_printers)
endif()

lumivane_add_layer(lumivane_update update LUMIVANE_UPDATE)
target_link_libraries(lumivane_update PUBLIC lumivane_services lumivane_shell lumivane_runtime
  lumivane_base)

lumivane_add_layer(lumivane_app app LUMIVANE_APP)
target_link_libraries(lumivane_app PUBLIC lumivane_update lumivane_printing lumivane_services
  lumivane_shell lumivane_config lumivane_runtime lumivane_os lumivane_base)

# The program's own code on the backend-neutral layers: what the unit and flow
# tests and the benchmarks link.
add_library(lumivane_core INTERFACE)
target_link_libraries(lumivane_core INTERFACE lumivane_app)

if(TARGET lumivane_dep_gtk)
  lumivane_add_layer(lumivane_shell_gtk shell/gtk LUMIVANE_SHELL_GTK)
  target_link_libraries(lumivane_shell_gtk PUBLIC lumivane_shell
    PRIVATE lumivane_os_printers lumivane_runtime lumivane_dep_gtk)
endif()
