# Cross-compiling for 32-bit Windows (i686) with mingw-w64: the product build.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMIVANE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
