// The build-time table builder: Brotli streams, the perfect hash it searches,
// reproducible output and its refusals.

#include "config/embedded_table_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/embedded_file_table.hpp"

namespace lumivane::config {
namespace {

// Copies each char of `text` as one byte, so keys and contents can be written as string literals.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Draws each byte from a Mersenne Twister seeded with `seed`, so the same seed gives the same
// bytes on every run and the built table stays reproducible.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

std::vector<EmbeddedSourceFile> six_files() {
  std::string page = "<!DOCTYPE html>\r\n<html><body>";
  for (int i = 0; i < 200; ++i) page += "<p>line " + std::to_string(i) + "</p>\r\n";
  page += "</body></html>\r\n";
  return {
      {"/index.html", bytes_of(page)},
      {"/assets/salon-en.jpg", random_bytes(3000, 1)},
      {"/assets/salon-fr.jpg", random_bytes(3100, 2)},
      {"/assets/salon-es.jpg", random_bytes(3200, 3)},
      {"/assets/salon-pt.jpg", random_bytes(3300, 4)},
      {"/assets/lumivane-logo.webp", random_bytes(1500, 5)},
  };
}

// Six keys give ceil(6 / 5) = 2 buckets. Every key must land on a slot whose stored key is itself,
// and its lookup must return the exact source bytes.
TEST(EmbeddedTableBuilder, SixFilesTwoBucketsDistinctSlotsExactContent) {
  const std::vector<EmbeddedSourceFile> files = six_files();
  Result<BuiltEmbeddedTable> built = build_embedded_table(files);
  ASSERT_TRUE(built.ok()) << built.error().text;
  const EmbeddedFileTable table = built->view();
  EXPECT_EQ(table.displacements.size(), 2u);
  ASSERT_EQ(table.entries.size(), 6u);

  // A slot shared by two keys would leave fewer than six entries here, so the final size check
  // proves the hash has no collisions for this set.
  std::set<std::size_t> slots;
  for (const EmbeddedSourceFile& file : files) {
    const std::optional<std::size_t> slot = embedded_slot_of(table, file.key);
    ASSERT_TRUE(slot.has_value());
    slots.insert(*slot);
    EXPECT_EQ(table.key_of(table.entries[*slot]), file.key);
    EXPECT_EQ(lookup_embedded_file(table, file.key), file.content) << file.key;
  }
  EXPECT_EQ(slots.size(), 6u);

  // The page compresses; the random "images" do not and cost 4 bytes more.
  const EmbeddedFileEntry* page = find_embedded_entry(table, "/index.html");
  ASSERT_NE(page, nullptr);
  // The 200-line page must shrink below a quarter of its raw size.
  EXPECT_LT(page->data_length, files[0].content.size() / 4);
}

TEST(EmbeddedTableBuilder, IncompressibleFileIsStoredFourBytesLonger) {
  const std::vector<std::uint8_t> logo = random_bytes(18538, 42);
  Result<std::vector<std::uint8_t>> stream = brotli_compress(logo);
  ASSERT_TRUE(stream.ok());
  // 18538 content bytes plus 3 header bytes plus 1 closing byte give 18542.
  EXPECT_EQ(stream->size(), 18542u);
  // Header of three bytes, the content unchanged, one byte for the empty last meta-block.
  EXPECT_TRUE(std::equal(logo.begin(), logo.end(), stream->begin() + 3));
  // Decoding the stream must give back the original random bytes unchanged.
  EXPECT_EQ(brotli_decompress(*stream, stream->size()), logo);
}

// Reversing and then swapping two entries changes the input order. The hash key, every
// displacement pair and both blobs must still be equal, so the output depends only on the set of
// files.
TEST(EmbeddedTableBuilder, SameFilesInAnyOrderGiveTheSameTable) {
  std::vector<EmbeddedSourceFile> files = six_files();
  Result<BuiltEmbeddedTable> first = build_embedded_table(files);
  std::reverse(files.begin(), files.end());
  std::swap(files[1], files[4]);
  Result<BuiltEmbeddedTable> second = build_embedded_table(files);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->hash_key, second->hash_key);
  ASSERT_EQ(first->displacements.size(), second->displacements.size());
  for (std::size_t i = 0; i < first->displacements.size(); ++i) {
    EXPECT_EQ(first->displacements[i].d1, second->displacements[i].d1);
    EXPECT_EQ(first->displacements[i].d2, second->displacements[i].d2);
  }
  EXPECT_EQ(first->key_bytes, second->key_bytes);
  EXPECT_EQ(first->data_bytes, second->data_bytes);
}

// 200 keys at one bucket per five keys give 40 buckets, and each key must still read back its own
// content.
TEST(EmbeddedTableBuilder, ManyKeysStillGetDistinctSlots) {
  std::vector<EmbeddedSourceFile> files;
  for (int i = 0; i < 200; ++i) {
    files.push_back({"/assets/file-" + std::to_string(i) + ".txt", bytes_of(std::to_string(i))});
  }
  Result<BuiltEmbeddedTable> built = build_embedded_table(files);
  ASSERT_TRUE(built.ok()) << built.error().text;
  const EmbeddedFileTable table = built->view();
  EXPECT_EQ(table.displacements.size(), 40u);
  for (const EmbeddedSourceFile& file : files) {
    EXPECT_EQ(lookup_embedded_file(table, file.key), file.content) << file.key;
  }
}

// Traced: 0 keys give 0 buckets, 1 to 5 keys give 1, 6 to 10 give 2, and 11 give 3, which is keys
// / 5 rounded up.
TEST(EmbeddedTableBuilder, BucketCountIsOnePerFiveKeysRoundedUp) {
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1},  {5, 1},
                                                       {6, 2}, {10, 2}, {11, 3}};
  for (const auto& [keys, buckets] : cases) {
    EXPECT_EQ(embedded_bucket_count(keys), buckets) << keys << " keys";
  }
}

// No files is not an error. The table has no buckets or entries, and any lookup, the empty key
// included, gives nullopt.
TEST(EmbeddedTableBuilder, EmptyFileListGivesATableThatFindsNothing) {
  Result<BuiltEmbeddedTable> built = build_embedded_table({});
  ASSERT_TRUE(built.ok());
  const EmbeddedFileTable table = built->view();
  EXPECT_TRUE(table.displacements.empty());
  EXPECT_TRUE(table.entries.empty());
  EXPECT_FALSE(lookup_embedded_file(table, "/index.html").has_value());
  EXPECT_FALSE(lookup_embedded_file(table, "").has_value());
}

// Zero-length content must still produce a stream that decodes to a present but empty value,
// unlike a missing key.
TEST(EmbeddedTableBuilder, EmptyFileIsAValidStream) {
  Result<BuiltEmbeddedTable> built = build_embedded_table({{"/empty.txt", {}}});
  ASSERT_TRUE(built.ok());
  const std::optional<std::vector<std::uint8_t>> content =
      lookup_embedded_file(built->view(), "/empty.txt");
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->empty());
}

// Each bad file list must fail with exactly this error text. A repeated key is reported, and a key
// without a leading "/", the empty key included, is refused.
TEST(EmbeddedTableBuilder, RefusesBadKeysWithAClearError) {
  struct Case {
    std::vector<EmbeddedSourceFile> files;
    std::string error;
  };
  const Case cases[] = {
      {{{"/a.txt", bytes_of("a")}, {"/a.txt", bytes_of("b")}},
       "embedded file key appears twice: \"/a.txt\""},
      {{{"a.txt", bytes_of("a")}}, "embedded file key does not begin with \"/\": \"a.txt\""},
      {{{"", bytes_of("a")}}, "embedded file key does not begin with \"/\": \"\""},
  };
  for (const Case& c : cases) {
    Result<BuiltEmbeddedTable> built = build_embedded_table(c.files);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().text, c.error);
  }
}

}  // namespace
}  // namespace lumivane::config
