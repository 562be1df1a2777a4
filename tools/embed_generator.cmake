# The embedded-file table's generator, built for the machine that builds: the
# table's builder and hash come from the config layer's lists (the generator
# cannot link that layer's library, which holds the table it makes).
include(${CMAKE_CURRENT_LIST_DIR}/../src/config/sources.cmake)
set(_lumivane_builder_sources ${LUMIVANE_CONFIG_TABLE_BUILDER_SOURCES}
  ${LUMIVANE_CONFIG_HASH_SOURCES})
list(TRANSFORM _lumivane_builder_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/../src/config/)
pkg_check_modules(LUMIVANE_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(embed_generator ${CMAKE_CURRENT_LIST_DIR}/embed_generator.cpp
  ${_lumivane_builder_sources})
target_include_directories(embed_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(embed_generator PRIVATE PkgConfig::LUMIVANE_BROTLIENC)
