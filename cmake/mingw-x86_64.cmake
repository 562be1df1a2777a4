# Cross-compiling for 64-bit Windows (x86-64) with mingw-w64. The product is the
# 32-bit build (mingw-i686.cmake); this one exists so the Windows tests can run
# under a Wine that cannot execute 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMIVANE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
