// The start page's files as generated into the program from ui/, and the
// lookup's behaviour on colliding keys and damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/embedded_file_table.hpp"
#include "config/embedded_table_builder.hpp"

namespace lumivane::config {
namespace {

namespace fs = std::filesystem;

// LUMIVANE_SOURCE_DIR and LUMIVANE_BINARY_DIR are macros the build must define when it compiles
// this test.
const fs::path kUiDir = fs::path(LUMIVANE_SOURCE_DIR) / "ui";
const fs::path kConfiguredUiDir = fs::path(LUMIVANE_BINARY_DIR) / "generated" / "ui";

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from parsing as a function declaration. A file that cannot be
  // opened reads as an empty vector.
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// Key -> expected content of every file that the build embeds: all files under
// ui/ but dot files, the HTML ones as configured into the build folder.
std::map<std::string, std::vector<std::uint8_t>> expected_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(kUiDir)) {
    if (!item.is_regular_file()) continue;
    const fs::path relative = fs::relative(item.path(), kUiDir);
    // The check applies to every part of the relative path, so a file inside a dot folder is
    // skipped as well as a dot file.
    const bool hidden = std::any_of(relative.begin(), relative.end(), [](const fs::path& part) {
      return part.string().starts_with(".");
    });
    if (hidden) continue;
    const bool html = relative.extension() == ".html";
    // generic_string uses '/' as the separator on every platform, so the keys take the same form
    // as the table's keys, for example "/assets/x.jpg".
    files["/" + relative.generic_string()] =
        read_bytes(html ? kConfiguredUiDir / relative : item.path());
  }
  return files;
}

// A key of the same length as `key` that hashes to the same slot but differs:
// the key with its last characters overwritten by a counter.
std::string colliding_key(const EmbeddedFileTable& table, const std::string& key) {
  const std::optional<std::size_t> slot = embedded_slot_of(table, key);
  // The loop has no upper bound and stops only when some counter lands in the same slot. The key
  // must be at least as long as the counter's digits, because they overwrite its tail.
  for (std::uint64_t n = 0;; ++n) {
    std::string candidate = key;
    const std::string digits = std::to_string(n);
    // For key "/index.html", n = 7 gives "/index.htm7" and n = 12 gives "/index.ht12".
    std::copy(digits.begin(), digits.end(),
              candidate.end() - static_cast<std::ptrdiff_t>(digits.size()));
    // Requiring candidate != key skips a counter whose digits happen to reproduce the key's own
    // ending.
    if (candidate != key && embedded_slot_of(table, candidate) == slot) return candidate;
  }
}

TEST(EmbeddedFiles, EveryFileOfUiIsEmbeddedWithItsExactBytes) {
  const EmbeddedFileTable& table = embedded_start_page_files();
  const auto files = expected_files();
  ASSERT_TRUE(files.contains("/index.html"));
  EXPECT_EQ(table.entries.size(), files.size());
  // The displacement array's length must equal the bucket count derived from the number of files,
  // which ties the generated table to embedded_bucket_count.
  EXPECT_EQ(table.displacements.size(), embedded_bucket_count(files.size()));
  for (const auto& [key, content] : files) {
    const std::optional<std::vector<std::uint8_t>> stored = lookup_embedded_file(table, key);
    ASSERT_TRUE(stored.has_value()) << key;
    EXPECT_EQ(stored->size(), content.size()) << key;
    // Comparing with == inside EXPECT_TRUE means a mismatch prints only the expression and not
    // every byte.
    EXPECT_TRUE(*stored == content) << key;
  }
  for (const EmbeddedFileEntry& entry : table.entries) {
    // Each key must lead back to the very entry it came from, not to another entry at a different
    // address.
    EXPECT_EQ(find_embedded_entry(table, table.key_of(entry)), &entry);
  }
}

TEST(EmbeddedFiles, ConfiguredStartPageKeepsItsLineEnds) {
  const std::vector<std::uint8_t> source = read_bytes(kUiDir / "index.html");
  const std::vector<std::uint8_t> configured = read_bytes(kConfiguredUiDir / "index.html");
  // The search resumes one byte past each match. "\r\n" is also counted within the "\n" and "\r"
  // totals, so all three counts must agree with the source.
  const auto count = [](const std::vector<std::uint8_t>& bytes, std::string_view what) {
    std::size_t n = 0;
    auto it = bytes.begin();
    while ((it = std::search(it, bytes.end(), what.begin(), what.end())) != bytes.end()) {
      ++n;
      ++it;
    }
    return n;
  };
  ASSERT_FALSE(configured.empty());
  // Configuring must change no line ending and not the final byte, and must leave no @LUMIVANE_
  // placeholder behind.
  EXPECT_EQ(count(configured, "\r\n"), count(source, "\r\n"));
  EXPECT_EQ(count(configured, "\n"), count(source, "\n"));
  EXPECT_EQ(count(configured, "\r"), count(source, "\r"));
  EXPECT_EQ(configured.back(), source.back());
  EXPECT_EQ(count(configured, "@LUMIVANE_"), 0u);
}

TEST(EmbeddedFiles, LogoStreamIsFourBytesLongerThanItsContent) {
  const fs::path logo = kUiDir / "assets" / "lumivane-logo.webp";
  if (!fs::exists(logo)) GTEST_SKIP() << "no logo in ui/assets yet";
  const EmbeddedFileTable& table = embedded_start_page_files();
  const EmbeddedFileEntry* entry = find_embedded_entry(table, "/assets/lumivane-logo.webp");
  ASSERT_NE(entry, nullptr);
  // The stored stream is not the raw file: its length is the file size plus four bytes.
  EXPECT_EQ(entry->data_length, fs::file_size(logo) + 4);
}

TEST(EmbeddedFiles, KeyOfRightLengthOnAnOccupiedSlotWithOtherBytesIsAbsent) {
  const EmbeddedFileTable& generated = embedded_start_page_files();
  std::vector<EmbeddedSourceFile> files;
  for (const char* key :
       {"/index.html", "/assets/salon-en.jpg", "/assets/salon-fr.jpg", "/assets/salon-es.jpg",
        "/assets/salon-pt.jpg", "/assets/lumivane-logo.webp"}) {
    // Each file's content is just the first four characters of its key. Only the keys and the
    // table layout they produce matter to this test.
    files.push_back({key, std::vector<std::uint8_t>(key, key + 4)});
  }
  Result<BuiltEmbeddedTable> built = build_embedded_table(files);
  ASSERT_TRUE(built.ok());
  // Both the generated table and a freshly built one are checked, so the result does not hinge on
  // a single layout.
  for (const EmbeddedFileTable& table : {generated, built->view()}) {
    for (const EmbeddedFileEntry& entry : table.entries) {
      const std::string key(table.key_of(entry));
      // The colliding key has the same length and the same slot, so only a comparison of the key
      // bytes themselves can reject it.
      const std::string other = colliding_key(table, key);
      ASSERT_EQ(other.size(), key.size());
      ASSERT_EQ(embedded_slot_of(table, other), embedded_slot_of(table, key));
      EXPECT_EQ(find_embedded_entry(table, other), nullptr) << other;
      EXPECT_FALSE(lookup_embedded_file(table, other).has_value()) << other;
      EXPECT_TRUE(lookup_embedded_file(table, key).has_value()) << key;
    }
  }
}

TEST(EmbeddedFiles, DamagedStreamsCountAsAbsent) {
  // The content is 5000 identical bytes. Each damage below spoils either the stream or its bounds,
  // and lookup must then answer absent rather than return bytes.
  const std::vector<std::uint8_t> content(5000, 'x');
  Result<BuiltEmbeddedTable> built = build_embedded_table({{"/a.txt", content}});
  ASSERT_TRUE(built.ok());
  ASSERT_EQ(lookup_embedded_file(built->view(), "/a.txt"), content);

  struct Damage {
    const char* name;
    void (*apply)(BuiltEmbeddedTable&);
  };
  const Damage damages[] = {
      {"garbage",
       [](BuiltEmbeddedTable& t) { std::fill(t.data_bytes.begin(), t.data_bytes.end(), 0xff); }},
      {"truncated", [](BuiltEmbeddedTable& t) { t.entries[0].data_length -= 1; }},
      {"trailing bytes",
       [](BuiltEmbeddedTable& t) {
         t.data_bytes.push_back(0);
         t.entries[0].data_length += 1;
       }},
      {"empty stream", [](BuiltEmbeddedTable& t) { t.entries[0].data_length = 0; }},
      {"outside the data", [](BuiltEmbeddedTable& t) { t.entries[0].data_offset = 1u << 30; }},
  };
  for (const Damage& damage : damages) {
    // Each damage is applied to a fresh copy of the built table, so the damages never stack.
    BuiltEmbeddedTable copy = *built;
    damage.apply(copy);
    EXPECT_FALSE(lookup_embedded_file(copy.view(), "/a.txt").has_value()) << damage.name;
  }
}

TEST(EmbeddedFiles, TableWithoutDisplacementPairsAnswersAbsent) {
  Result<BuiltEmbeddedTable> built = build_embedded_table({{"/index.html", {'h', 'i'}}});
  ASSERT_TRUE(built.ok());
  EmbeddedFileTable table = built->view();
  // With the displacement array emptied, embedded_slot_of has no slot to give, and lookup answers
  // absent.
  table.displacements = {};
  EXPECT_FALSE(embedded_slot_of(table, "/index.html").has_value());
  EXPECT_FALSE(lookup_embedded_file(table, "/index.html").has_value());
}

}  // namespace
}  // namespace lumivane::config
