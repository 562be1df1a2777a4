# base: below every other layer; standard C++ only. Built on both systems.
set(LUMIVANE_BASE_SOURCES
  hresult_text.cpp
  json_string.cpp
  semver.cpp
  text.cpp
  wildcard_pattern.cpp)
