# The libraries that scripts/build-win-deps builds for the Windows build, as
# the same imported targets the Linux build finds with find_package and
# pkg-config, so a layer's link line is the same for both systems:
#   GTest::gtest GTest::gtest_main GTest::gmock GTest::gmock_main
#   PkgConfig::BROTLI   brotlienc, brotlidec and brotlicommon
#   PkgConfig::SODIUM   libsodium (static: SODIUM_STATIC)
#   CURL::libcurl       HTTP and HTTPS on Schannel (static: CURL_STATICLIB)
# Include it after project() with a mingw-w64 toolchain file. The libraries
# are taken from LUMIVANE_WIN_DEPS_DIR, by default build-win/deps/<arch>.

if(NOT DEFINED LUMIVANE_WIN_DEPS_DIR)
  get_filename_component(LUMIVANE_WIN_DEPS_DIR
    ${CMAKE_CURRENT_LIST_DIR}/../build-win/deps/${CMAKE_SYSTEM_PROCESSOR} ABSOLUTE)
endif()

function(lumivane_win_dep_library target file)
  set(path ${LUMIVANE_WIN_DEPS_DIR}/lib/${file})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/build-win-deps ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${path})
  target_include_directories(${target} SYSTEM INTERFACE ${LUMIVANE_WIN_DEPS_DIR}/include)
endfunction()

# GoogleTest installs its own package file. The toolchain files confine
# package searches to the mingw-w64 root, hence NO_CMAKE_FIND_ROOT_PATH.
find_package(GTest CONFIG REQUIRED PATHS ${LUMIVANE_WIN_DEPS_DIR} NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)

if(NOT TARGET PkgConfig::BROTLI)
  lumivane_win_dep_library(lumivane_win_brotlicommon libbrotlicommon.a)
  lumivane_win_dep_library(lumivane_win_brotlidec libbrotlidec.a)
  lumivane_win_dep_library(lumivane_win_brotlienc libbrotlienc.a)
  add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
  # The codecs before the common part they both use: static libraries link in order.
  target_link_libraries(PkgConfig::BROTLI INTERFACE
    lumivane_win_brotlienc lumivane_win_brotlidec lumivane_win_brotlicommon)
endif()

if(NOT TARGET PkgConfig::SODIUM)
  lumivane_win_dep_library(PkgConfig::SODIUM libsodium.a)
  # libsodium's random source is RtlGenRandom (advapi32).
  target_compile_definitions(PkgConfig::SODIUM INTERFACE SODIUM_STATIC)
  target_link_libraries(PkgConfig::SODIUM INTERFACE advapi32)
endif()

# libcurl installs its own package file, CURL::libcurl with CURL_STATICLIB.
find_package(CURL CONFIG REQUIRED PATHS ${LUMIVANE_WIN_DEPS_DIR} NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
