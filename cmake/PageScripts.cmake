# Page scripts live in real .js files; the build turns them into string
# constants in generated/page_scripts.hpp.
set(LUMIVANE_PAGE_SCRIPTS
  kBridge src/shell/bridge.js
  kBridgeRelay src/shell/bridge_relay.js
  kOpenerLinks src/services/opener_links.js)

set(_content "#pragma once\n// Generated from the program's .js files.\n#include <string_view>\nnamespace lumivane::page_scripts {\n")
set(_deps "")
list(LENGTH LUMIVANE_PAGE_SCRIPTS _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET LUMIVANE_PAGE_SCRIPTS ${_i} _name)
  list(GET LUMIVANE_PAGE_SCRIPTS ${_j} _file)
  file(READ ${LUMIVANE_ROOT}/${_file} _js)
  string(APPEND _content "inline constexpr std::string_view ${_name} = R\"lumivane_js(${_js})lumivane_js\";\n")
  list(APPEND _deps ${LUMIVANE_ROOT}/${_file})
endforeach()
string(APPEND _content "}  // namespace lumivane::page_scripts\n")
# Written through a copy so that an unchanged header keeps its time stamp.
file(WRITE ${LUMIVANE_GENERATED_DIR}/page_scripts.hpp.new "${_content}")
configure_file(${LUMIVANE_GENERATED_DIR}/page_scripts.hpp.new
  ${LUMIVANE_GENERATED_DIR}/page_scripts.hpp COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_deps})
