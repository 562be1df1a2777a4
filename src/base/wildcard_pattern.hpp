#pragma once
// A shell-style wildcard pattern with the meaning fnmatch(3) gives it without
// flags, matched against the whole text, byte by byte and case-sensitively:
//   "*" any run of bytes, also an empty one;  "?" any one byte;
//   "[...]" one byte of a set: ranges "a-z", classes "[:alpha:]", "[=c=]" and
//   "[.c.]" for a single byte c, "!" or "^" first to negate, "]" first as itself;
//   "\" makes the next byte stand for itself.
// A "[" without its closing "]" stands for itself; a pattern that ends in a lone
// "\" or names an unknown class matches nothing (as glibc's fnmatch does).
// Implemented here rather than with ::fnmatch so that it behaves the same on
// every system this program is built for.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class WildcardPattern {
 public:
  static WildcardPattern compile(std::string text);

  const std::string& text() const { return text_; }
  bool matches(std::string_view text) const;

 private:
  struct Token {
    enum class Kind { kByte, kAnyByte, kAnyRun, kSet };
    Kind kind = Kind::kByte;
    unsigned char byte = 0;
    std::bitset<256> set;
  };

  std::string text_;
  std::vector<Token> tokens_;
  bool matches_nothing_ = false;
};

}  // namespace lumivane
