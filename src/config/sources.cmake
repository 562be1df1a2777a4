# config: built-in configuration, manifests, access rules and the embedded-file
# table's lookup. The table itself is generated at build time (tools/) and
# added to this layer's library. Built on both systems.
set(LUMIVANE_CONFIG_SOURCES
  access_rules.cpp
  build_app_context.cpp
  built_in_config.cpp
  default_window_icon.cpp
  embedded_file_table.cpp
  package_identity.cpp
  permission_manifests.cpp
  url_pattern.cpp
  web_address.cpp)

# SipHash-1-3, the table's hash: in the program's lookup and in the generator.
set(LUMIVANE_CONFIG_HASH_SOURCES
  siphash13.cpp)
list(APPEND LUMIVANE_CONFIG_SOURCES ${LUMIVANE_CONFIG_HASH_SOURCES})

# The table's builder (Brotli's encoder and the perfect hash): the build-time
# generator in tools/ runs it, the program does not. The tests link it as the
# library lumivane_config_table_builder.
set(LUMIVANE_CONFIG_TABLE_BUILDER_SOURCES
  embedded_table_builder.cpp)
