# Build-time generators, included from the top-level CMakeLists and from the
# Windows build (win/) in their own scope, after LUMIVANE_ROOT and
# LUMIVANE_GENERATED_DIR are set.
#
# Embedded start-page files: every file under ui/ is compressed into the table
# of ${LUMIVANE_GENERATED_DIR}/embedded_files.cpp. HTML files first go through
# configure_file(@ONLY) into ${LUMIVANE_GENERATED_DIR}/ui/, so a page can use
# @LUMIVANE_WEB_DOMAIN@, @LUMIVANE_SENTRY_DSN@ and the like.

set(LUMIVANE_UI_DIR ${LUMIVANE_ROOT}/ui)
set(LUMIVANE_GENERATED_UI_DIR ${LUMIVANE_GENERATED_DIR}/ui)

# The generator runs on the build machine. A cross build passes a generator
# built for the host in LUMIVANE_HOST_EMBED_GENERATOR (win/ builds one from
# tools/CMakeLists.txt).
set(LUMIVANE_HOST_EMBED_GENERATOR "" CACHE FILEPATH
  "embed_generator built for the build machine (cross builds only)")
if(CMAKE_CROSSCOMPILING)
  if(NOT LUMIVANE_HOST_EMBED_GENERATOR)
    message(FATAL_ERROR "a cross build needs LUMIVANE_HOST_EMBED_GENERATOR")
  endif()
  set(LUMIVANE_EMBED_GENERATOR_COMMAND ${LUMIVANE_HOST_EMBED_GENERATOR})
  set(LUMIVANE_EMBED_GENERATOR_DEPENDS ${LUMIVANE_HOST_EMBED_GENERATOR})
else()
  include(${CMAKE_CURRENT_LIST_DIR}/embed_generator.cmake)
  set(LUMIVANE_EMBED_GENERATOR_COMMAND embed_generator)
  set(LUMIVANE_EMBED_GENERATOR_DEPENDS embed_generator)
endif()

# Values the start page refers to beyond the deployment values.
include(${LUMIVANE_ROOT}/cmake/StartPage.cmake OPTIONAL)

# configure_file reads line by line: it drops carriage returns, writes every
# line end in one style and adds a line end at the end of the file. So an HTML
# file must use one line-end style throughout and end with a line end; its
# configured copy then keeps its bytes.
function(lumivane_configure_html relative)
  set(source ${LUMIVANE_UI_DIR}/${relative})
  file(READ ${source} hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    message(FATAL_ERROR "ui/${relative} is empty")
  endif()
  # Each byte's two hex digits followed by ",", so the patterns below match whole bytes.
  string(REGEX REPLACE "(..)" "\\1," bytes "${hex}")
  string(REGEX MATCHALL "0d,0a," crlf "${bytes}")
  string(REGEX MATCHALL "0d," cr "${bytes}")
  string(REGEX MATCHALL "0a," lf "${bytes}")
  list(LENGTH crlf crlf_count)
  list(LENGTH cr cr_count)
  list(LENGTH lf lf_count)
  if(cr_count EQUAL 0)
    set(style UNIX)
  elseif(cr_count EQUAL crlf_count AND lf_count EQUAL crlf_count)
    set(style DOS)
  else()
    message(FATAL_ERROR "ui/${relative} mixes line ends (${crlf_count} CR LF, "
      "${cr_count} CR, ${lf_count} LF): use CR LF (or LF) throughout")
  endif()
  if(NOT bytes MATCHES "0a,$")
    message(FATAL_ERROR "ui/${relative} does not end with a line end")
  endif()
  file(READ ${source} text)
  if(text MATCHES "#cmakedefine")
    message(FATAL_ERROR "ui/${relative} contains #cmakedefine, which configure_file would rewrite")
  endif()
  configure_file(${source} ${LUMIVANE_GENERATED_UI_DIR}/${relative} @ONLY NEWLINE_STYLE ${style})
endfunction()

file(GLOB_RECURSE LUMIVANE_UI_FILES CONFIGURE_DEPENDS RELATIVE ${LUMIVANE_UI_DIR}
  ${LUMIVANE_UI_DIR}/*)
# Dot files (.gitattributes and the like) belong to the repository, not the page.
list(FILTER LUMIVANE_UI_FILES EXCLUDE REGEX "(^|/)\\.")
list(SORT LUMIVANE_UI_FILES)
set(LUMIVANE_UI_INPUTS "")
foreach(relative IN LISTS LUMIVANE_UI_FILES)
  if(relative MATCHES "\\.html$")
    lumivane_configure_html(${relative})
    list(APPEND LUMIVANE_UI_INPUTS ${LUMIVANE_GENERATED_UI_DIR}/${relative})
  else()
    list(APPEND LUMIVANE_UI_INPUTS ${LUMIVANE_UI_DIR}/${relative})
  endif()
endforeach()

add_custom_command(
  OUTPUT ${LUMIVANE_GENERATED_DIR}/embedded_files.cpp
  COMMAND ${LUMIVANE_EMBED_GENERATOR_COMMAND}
    --overlay ${LUMIVANE_GENERATED_UI_DIR}
    ${LUMIVANE_GENERATED_DIR}/embedded_files.cpp
    ${LUMIVANE_UI_DIR}
    ${LUMIVANE_UI_FILES}
  DEPENDS ${LUMIVANE_EMBED_GENERATOR_DEPENDS} ${LUMIVANE_UI_INPUTS}
  COMMENT "Embedding the start page's files"
  VERBATIM)
list(APPEND LUMIVANE_GENERATED_SOURCES ${LUMIVANE_GENERATED_DIR}/embedded_files.cpp)
