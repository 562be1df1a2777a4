#pragma once
// A window or web-view label pattern: a wildcard pattern (fnmatch(3) without
// flags) matched against the whole label.

#include "base/wildcard_pattern.hpp"

namespace lumivane::config {

using LabelPattern = WildcardPattern;

}  // namespace lumivane::config
