/*
 * Compiles a glob-style pattern into a sequence of tokens (a literal byte, any byte, a run of any
 * bytes, or a byte set) and matches whole byte strings against it. BracketParser turns each
 * bracket expression into a 256-bit set, resolving class names in the C locale. An unterminated
 * bracket falls back to a literal "[". An unknown class, a multi-byte collating element or a
 * trailing lone backslash makes the whole pattern match nothing. Matching walks the text and the
 * tokens together and backtracks only to the most recent star.
 */
#include "base/wildcard_pattern.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace lumivane {
namespace {

using ByteSet = std::bitset<256>;

// The byte classes of the "C" locale.
bool add_class(std::string_view name, ByteSet& set) {
  // Each class is a captureless lambda held as a plain function pointer and expanded once by
  // testing all 256 bytes; an unknown name returns false and leaves the set untouched.
  bool (*member)(unsigned char) = nullptr;
  if (name == "alpha") {
    member = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  } else if (name == "digit") {
    member = [](unsigned char c) { return c >= '0' && c <= '9'; };
  } else if (name == "alnum") {
    member = [](unsigned char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
  } else if (name == "upper") {
    member = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
  } else if (name == "lower") {
    member = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  } else if (name == "xdigit") {
    member = [](unsigned char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
  } else if (name == "space") {
    // \t through \r covers tab, newline, vertical tab, form feed and carriage return.
    member = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  } else if (name == "blank") {
    member = [](unsigned char c) { return c == ' ' || c == '\t'; };
  } else if (name == "cntrl") {
    member = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  } else if (name == "print") {
    member = [](unsigned char c) { return c >= 0x20 && c < 0x7f; };
  } else if (name == "graph") {
    member = [](unsigned char c) { return c > 0x20 && c < 0x7f; };
  } else if (name == "punct") {
    member = [](unsigned char c) {
      return c > 0x20 && c < 0x7f &&
             !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    };
  } else {
    return false;
  }
  for (unsigned c = 0; c < 256; ++c) {
    if (member(static_cast<unsigned char>(c))) set.set(c);
  }
  return true;
}

// kUnterminated is the default, so a parse that runs off the end of the text reports it without
// setting `end`.
enum class BracketEnd { kClosed, kUnterminated, kInvalid };

struct Bracket {
  BracketEnd end = BracketEnd::kUnterminated;
  ByteSet set;
  std::size_t next = 0;  // position after the closing "]"
};

class BracketParser {
 public:
  BracketParser(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  // Parses the bracket expression whose "[" stands just before `pos`.
  Bracket parse() {
    Bracket result;
    bool negate = false;
    // The flip at the end negates classes, ranges and single bytes alike, once the whole set has
    // been built.
    if (pos_ < text_.size() && (text_[pos_] == '!' || text_[pos_] == '^')) {
      negate = true;
      ++pos_;
    }
    // A "]" in first place (after any negation mark) is a member, so "[]a]" holds "]" and "a".
    bool first = true;
    for (;;) {
      if (pos_ >= text_.size()) return result;  // unterminated
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      // A "[:" with no ":]" after it is not a class; it falls through and "[" is read as a plain
      // byte.
      if (c == '[' && pos_ + 1 < text_.size() && text_[pos_ + 1] == ':') {
        const auto close = text_.find(":]", pos_ + 2);
        if (close != std::string_view::npos) {
          if (!add_class(text_.substr(pos_ + 2, close - pos_ - 2), result.set)) {
            result.end = BracketEnd::kInvalid;
            return result;
          }
          pos_ = close + 2;
          continue;
        }
      }
      // A failed element passes on the reason that single_byte left in end_.
      auto low = single_byte();
      if (!low) {
        result.end = end_;
        return result;
      }
      // A "-" forms a range only between two elements; just before "]" it is read as a literal on
      // the next pass, so "[a-]" holds "a" and "-".
      if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        auto high = single_byte();
        if (!high) {
          result.end = end_;
          return result;
        }
        // b is an unsigned int, so a range that ends at 0xFF stops at 256; a reversed range such
        // as "z-a" adds nothing.
        for (unsigned b = *low; b <= *high; ++b) result.set.set(b);
      } else {
        result.set.set(*low);
      }
    }
    if (negate) result.set.flip();
    result.end = BracketEnd::kClosed;
    result.next = pos_;
    return result;
  }

 private:
  // One byte of the set: "\c", "[=c=]", "[.c.]" or a plain byte.
  std::optional<unsigned char> single_byte() {
    // The callers call this only with pos_ inside the text.
    const char c = text_[pos_];
    // A backslash makes the next byte literal, even "]" or "-"; a backslash at the very end leaves
    // the bracket unterminated.
    if (c == '\\') {
      if (pos_ + 1 >= text_.size()) {
        end_ = BracketEnd::kUnterminated;
        return std::nullopt;
      }
      pos_ += 2;
      return static_cast<unsigned char>(text_[pos_ - 1]);
    }
    if (c == '[' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == '=' || text_[pos_ + 1] == '.')) {
      const char closing[] = {text_[pos_ + 1], ']', '\0'};
      const auto close = text_.find(closing, pos_ + 2);
      if (close != std::string_view::npos) {
        // Exactly one byte must stand between the markers: "[=a=]" and "[.-.]" give that byte,
        // while "[=ab=]" or "[==]" makes the pattern invalid.
        if (close != pos_ + 3) {  // only single bytes are elements in this program's locale
          end_ = BracketEnd::kInvalid;
          return std::nullopt;
        }
        pos_ = close + 2;
        return static_cast<unsigned char>(text_[close - 1]);
      }
    }
    ++pos_;
    return static_cast<unsigned char>(c);
  }

  std::string_view text_;
  std::size_t pos_;
  BracketEnd end_ = BracketEnd::kUnterminated;
};

}  // namespace

WildcardPattern WildcardPattern::compile(std::string text) {
  WildcardPattern pattern;
  pattern.text_ = std::move(text);
  const std::string_view t = pattern.text_;
  std::size_t i = 0;
  while (i < t.size()) {
    Token token;
    const char c = t[i];
    if (c == '*') {
      token.kind = Token::Kind::kAnyRun;
      ++i;
      // Runs of stars mean the same as one.
      if (!pattern.tokens_.empty() && pattern.tokens_.back().kind == Token::Kind::kAnyRun) continue;
    } else if (c == '?') {
      token.kind = Token::Kind::kAnyByte;
      ++i;
    } else if (c == '\\') {
      // Elsewhere a backslash makes "*", "?" or "[" a literal byte.
      if (i + 1 >= t.size()) {
        pattern.matches_nothing_ = true;
        break;
      }
      token.byte = static_cast<unsigned char>(t[i + 1]);
      i += 2;
    } else if (c == '[') {
      // The parser starts just after "[". An unterminated bracket keeps "[" as a literal and
      // resumes right after it, so the pattern "[ab" matches the text "[ab".
      Bracket bracket = BracketParser(t, i + 1).parse();
      if (bracket.end == BracketEnd::kInvalid) {
        pattern.matches_nothing_ = true;
        break;
      }
      if (bracket.end == BracketEnd::kClosed) {
        token.kind = Token::Kind::kSet;
        token.set = bracket.set;
        i = bracket.next;
      } else {
        token.byte = '[';
        ++i;
      }
    } else {
      token.byte = static_cast<unsigned char>(c);
      ++i;
    }
    pattern.tokens_.push_back(token);
  }
  // Tokens collected before the failure are dropped; matches() checks the flag first.
  if (pattern.matches_nothing_) pattern.tokens_.clear();
  return pattern;
}

bool WildcardPattern::matches(std::string_view text) const {
  // An empty pattern has no tokens and matches only empty text.
  if (matches_nothing_) return false;
  auto matches_byte = [](const Token& token, unsigned char b) {
    switch (token.kind) {
      case Token::Kind::kByte:
        return token.byte == b;
      case Token::Kind::kAnyByte:
        return true;
      case Token::Kind::kSet:
        return token.set.test(b);
      case Token::Kind::kAnyRun:
        break;
    }
    return false;
  };
  // Greedy match that, on a mismatch, lets the last star take one more byte.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t t = 0;
  std::size_t s = 0;
  std::size_t star = kNone;
  std::size_t star_s = 0;
  // For "a*c" against "abcbc": "a" matches and the star is noted at text position 1. "c" fails on
  // "b", so the star takes "b" and "c" matches at 2. With "bc" left and the tokens used up, the
  // star retries from 3, "c" finally matches at 4, and the result is true.
  while (s < text.size()) {
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::kAnyRun) {
      star = t++;
      star_s = s;
      continue;
    }
    // t can pass the last token while text remains; only an earlier star can then rescue the
    // match.
    if (t < tokens_.size() && matches_byte(tokens_[t], static_cast<unsigned char>(text[s]))) {
      ++t;
      ++s;
      continue;
    }
    if (star == kNone) return false;
    t = star + 1;
    s = ++star_s;
  }
  while (t < tokens_.size() && tokens_[t].kind == Token::Kind::kAnyRun) ++t;
  return t == tokens_.size();
}

}  // namespace lumivane
