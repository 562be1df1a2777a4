/*
 * Reads the current user's registry value, decodes its UTF-16LE bytes to UTF-8 text, maps an exact
 * four-character identifier to a language code and returns that code's two-letter text.
 * read_language_code drives the path: read_registry_text opens the key and queries the value,
 * registry_text_from_bytes decodes it, and the two mapping functions turn it into "en", "fr", "es"
 * or "pt". A failure at any step yields en.
 */
#include "app/language_code.hpp"

#include <algorithm>
#include <vector>

#include "os/registry.hpp"
#include "os/utf16.hpp"

namespace lumivane::app {
namespace {

constexpr char16_t kLanguageKey[] = u"Software\\Lumivane\\Desktop";
constexpr char16_t kLanguageValue[] = u"Language";
constexpr std::uint32_t kInitialBufferSize = 2048;

// Closes the key on every way out of the read.
class OpenKey {
 public:
  explicit OpenKey(os::RegKey* key) : key_(key) {}
  ~OpenKey() { (void)os::reg_close_key(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  os::RegKey* get() const { return key_; }

 private:
  os::RegKey* key_;
};

std::optional<std::string> read_registry_text() {
  os::RegKey* handle = nullptr;
  if (os::reg_open_current_user_key(kLanguageKey, os::kKeyRead, &handle) != os::kErrorSuccess) {
    return std::nullopt;
  }
  // Wrapped only after a successful open, so the close runs only on a key that was opened.
  const OpenKey key(handle);

  std::vector<std::uint8_t> buffer(kInitialBufferSize);
  std::uint32_t size = kInitialBufferSize;
  std::uint32_t type = 0;
  os::RegStatus status =
      os::reg_query_value(key.get(), kLanguageValue, &type, buffer.data(), &size);
  // The value may grow between calls; keep asking with the size reported.
  while (status == os::kErrorMoreData) {
    // The buffer only grows, so a reported size below the current capacity reuses it as it is.
    if (size > buffer.size()) buffer.resize(size);
    status = os::reg_query_value(key.get(), kLanguageValue, &type, buffer.data(), &size);
  }
  if (status != os::kErrorSuccess) return std::nullopt;
  // The min bounds the span to the buffer, so it never reaches past the bytes that were allocated.
  const std::size_t length = std::min<std::size_t>(size, buffer.size());
  return registry_text_from_bytes(type, std::span(buffer.data(), length));
}

}  // namespace

std::string_view language_code_text(LanguageCode code) {
  switch (code) {
    case LanguageCode::fr:
      return "fr";
    case LanguageCode::es:
      return "es";
    case LanguageCode::pt:
      return "pt";
    case LanguageCode::en:
      // en and any value outside the enum both fall through to "en".
      break;
  }
  return "en";
}

LanguageCode language_code_from_registry_text(std::string_view text) {
  // Only four-character texts can match; "1036 " with a trailing space gives en.
  if (text.size() != 4) return LanguageCode::en;
  if (text == "2070" || text == "1046") return LanguageCode::pt;
  if (text == "1034") return LanguageCode::es;
  if (text == "1036") return LanguageCode::fr;
  return LanguageCode::en;
}

std::optional<std::string> registry_text_from_bytes(std::uint32_t type,
                                                    std::span<const std::uint8_t> bytes) {
  if (type != os::kRegSz && type != os::kRegExpandSz && type != os::kRegMultiSz) {
    return std::nullopt;
  }
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  std::string text = os::utf8_from_utf16(units);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (type == os::kRegMultiSz) std::replace(text.begin(), text.end(), '\0', '\n');
  return text;
}

std::string_view read_language_code() {
  const auto text = read_registry_text();
  return language_code_text(text ? language_code_from_registry_text(*text) : LanguageCode::en);
}

}  // namespace lumivane::app
