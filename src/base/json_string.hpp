#pragma once
// JSON text written by hand where replies must have one exact form.

#include <string>
#include <string_view>

namespace lumivane {

// Appends `text` as a JSON string literal: a double quote and a backslash are
// escaped with a backslash; U+0008, U+0009, U+000A, U+000C and U+000D are
// written \b \t \n \f \r; other characters below U+0020 as \u00xx (lower-case
// hexadecimal); every other byte is copied unchanged, so UTF-8 stays raw.
void append_json_string(std::string& out, std::string_view text);

}  // namespace lumivane
