#pragma once
// Small text helpers shared across the program: ASCII case-insensitive
// comparison (for protocol names, header names, file extensions and path
// prefixes, where only ASCII letters fold) and UTF-8 decoding with replacement.

#include <algorithm>
#include <string>
#include <string_view>

namespace lumivane {

// 'A'..'Z' to 'a'..'z'; every other unit unchanged.
template <class Char>
constexpr Char ascii_lower(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr bool equals_ignoring_ascii_case(std::basic_string_view<Char> a,
                                          std::basic_string_view<Char> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

template <class Char>
constexpr bool starts_with_ignoring_ascii_case(std::basic_string_view<Char> text,
                                               std::basic_string_view<Char> prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

template <class Char>
constexpr bool ends_with_ignoring_ascii_case(std::basic_string_view<Char> text,
                                             std::basic_string_view<Char> suffix) {
  return text.size() >= suffix.size() &&
         equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

// A copy with 'A'..'Z' turned into 'a'..'z'.
inline std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// The narrow and UTF-16 forms, so that callers may pass literals and strings.
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return equals_ignoring_ascii_case<char>(a, b);
}
inline bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return starts_with_ignoring_ascii_case<char>(text, prefix);
}
inline bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return ends_with_ignoring_ascii_case<char>(text, suffix);
}
inline bool equals_ignoring_ascii_case(std::u16string_view a, std::u16string_view b) {
  return equals_ignoring_ascii_case<char16_t>(a, b);
}
inline bool starts_with_ignoring_ascii_case(std::u16string_view text, std::u16string_view prefix) {
  return starts_with_ignoring_ascii_case<char16_t>(text, prefix);
}

// Bytes as UTF-8 text: well-formed sequences are copied; each maximal subpart
// of an ill-formed sequence (the longest start of a well-formed sequence, or
// else one byte) becomes one U+FFFD, as the Unicode Standard ("U+FFFD
// Substitution of Maximal Subparts") and the WHATWG Encoding Standard do it.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace lumivane
