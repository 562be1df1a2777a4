// The start page's pictures, the bundle icons and the default window icon are
// made once by tools/assets/make-assets and committed. These tests read their
// headers as the program and the packaging rely on them, so an asset of the
// wrong size, kind or subsampling fails the build's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/default_window_icon.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Source and binary roots come from compile definitions; asset paths are joined onto them.
const std::filesystem::path kSource = LUMIVANE_SOURCE_DIR;
const std::filesystem::path kBinary = LUMIVANE_BINARY_DIR;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty optional, which
// the tests assert on.
std::optional<Bytes> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The byte readers do no bounds checks; callers check the size first.
std::uint32_t be16(const Bytes& b, std::size_t at) {
  return (b[at] << 8) | b[at + 1];
}
std::uint32_t le16(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
// Little-endian: the third byte supplies bits 16 to 23 above the first two.
std::uint32_t le24(const Bytes& b, std::size_t at) {
  return le16(b, at) | (b[at + 2] << 16);
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
  // The top byte is widened to 32 bits before shifting by 24, so the shift stays unsigned.
  return le24(b, at) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (be16(b, at) << 16) | be16(b, at + 2);
}
// Returns false, instead of reading past the end, when the text would not fit at that offset.
bool has_text(const Bytes& b, std::size_t at, std::string_view text) {
  return at + text.size() <= b.size() && std::equal(text.begin(), text.end(), b.begin() + at);
}

// ---------------------------------------------------------------------------
// JPEG: the markers before the first scan.

struct JpegInfo {
  std::string error;  // empty when the headers could be read
  bool jfif = false;
  unsigned jfif_major = 0, jfif_minor = 0;
  unsigned frame_marker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
  unsigned precision = 0, width = 0, height = 0;
  // The second value packs the horizontal sampling factor in the high four bits and the vertical
  // in the low four; 0x22 means 2 by 2.
  std::vector<std::pair<unsigned, unsigned>> components;  // id, sampling factors (h << 4 | v)
  bool ends_with_eoi = false;
};

// Walks the segments from the start-of-image marker to the first start-of-scan, recording the JFIF
// version and the single frame header; the first problem ends the walk with its text in error.
JpegInfo read_jpeg(const Bytes& b) {
  JpegInfo info;
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
    info.error = "no start-of-image marker";
    return info;
  }
  // Checked up front from the last two bytes; the size check above guarantees at least four bytes.
  info.ends_with_eoi = b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
  std::size_t at = 2;
  // Each segment needs a marker, a type byte and a two-byte length, so fewer than four bytes left
  // ends the walk.
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) {
      info.error = "marker expected at offset " + std::to_string(at);
      return info;
    }
    const unsigned marker = b[at + 1];
    const std::size_t length = be16(b, at + 2);
    // The length counts itself but not the marker; below 2 is impossible, and a segment past the
    // end is refused rather than read.
    if (length < 2 || at + 2 + length > b.size()) {
      info.error = "segment runs past the end";
      return info;
    }
    const std::size_t body = at + 4;
    // The JFIF version bytes follow the five-byte identifier; length 16 or more ensures body+5 and
    // body+6 lie inside the segment.
    if (marker == 0xE0 && has_text(b, body, std::string_view("JFIF\0", 5)) && length >= 16) {
      info.jfif = true;
      info.jfif_major = b[body + 5];
      info.jfif_minor = b[body + 6];
    }
    // Markers C0 to CF are frame headers except C4, C8 and CC, which in JPEG mark other segment
    // types.
    const bool start_of_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      // A second frame header, or one too short to hold precision, size and component count, is
      // refused.
      if (info.frame_marker != 0 || length < 8) {
        info.error = "more than one frame header, or a short one";
        return info;
      }
      info.frame_marker = marker;
      info.precision = b[body];
      info.height = be16(b, body + 1);
      info.width = be16(b, body + 3);
      const unsigned count = b[body + 5];
      // Each component takes three bytes after the eight fixed ones; one component needs length
      // 11, three need 17.
      if (length != 8 + 3 * count) {
        info.error = "frame header length does not match its components";
        return info;
      }
      for (unsigned i = 0; i < count; ++i) {
        info.components.emplace_back(b[body + 6 + 3 * i], b[body + 7 + 3 * i]);
      }
    }
    // Returns on the first scan, so nothing in the entropy-coded data after it is parsed as a
    // segment.
    if (marker == 0xDA) return info;  // start of scan: the headers are done
    at += 2 + length;
  }
  // Reached when the bytes run out before a scan; for FF D8 FF D9 the loop never runs, since 2 + 4
  // exceeds 4.
  info.error = "no start-of-scan marker";
  return info;
}

TEST(AssetsTest, SalonPhotographsAreBaselineJfifJpegsWithQuarterChroma) {
  std::vector<Bytes> pictures;
  for (const char* code : {"en", "fr", "es", "pt"}) {
    SCOPED_TRACE(code);
    const auto path = kSource / "ui/assets" / (std::string("salon-") + code + ".jpg");
    const auto file = read_file(path);
    ASSERT_TRUE(file) << path;
    const JpegInfo info = read_jpeg(*file);
    ASSERT_EQ(info.error, "");
    EXPECT_TRUE(info.jfif);
    EXPECT_EQ(info.jfif_major, 1u);
    EXPECT_EQ(info.jfif_minor, 1u);
    EXPECT_EQ(info.frame_marker, 0xC0u) << "baseline (SOF0), not progressive or extended";
    EXPECT_EQ(info.precision, 8u);
    EXPECT_EQ(info.width, 1920u);
    // 1088 is checked as stored; the height need not be a multiple of 16 for the header to be
    // valid, but these files carry exactly this value.
    EXPECT_EQ(info.height, 1088u);
    // YCbCr with 4:2:0: luma sampled 2x2, both chroma planes 1x1.
    const std::vector<std::pair<unsigned, unsigned>> ycbcr_420 = {{1, 0x22}, {2, 0x11}, {3, 0x11}};
    EXPECT_EQ(info.components, ycbcr_420);
    EXPECT_TRUE(info.ends_with_eoi);
    // The page and its pictures are compiled into the program.
    EXPECT_GT(file->size(), 100u * 1024);
    EXPECT_LT(file->size(), 400u * 1024);
    pictures.push_back(*file);
  }
  // Compares each pair once (j starts past i), so four pictures give six comparisons.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_NE(pictures[i], pictures[j]) << "each language has a picture of its own";
    }
  }
}

// Feeds hand-made byte strings to read_jpeg and checks the error text and the frame marker it
// records.
TEST(AssetsTest, JpegReaderRefusesWhatIsNotABaselinePicture) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
    unsigned frame_marker;
  };
  // A progressive frame header (SOF2) for a 16 x 8 picture, then a scan.
  const Bytes progressive = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x10,
                             0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9};
  // Traces: "cut inside a segment" has 7 bytes and declares length 16, and 2+2+16 exceeds 7;
  // "progressive" reads SOF2 with length 11 = 8+3*1, then stops at the DA segment at offset 15
  // with no error.
  const std::vector<Case> cases = {
      {"empty", {}, "no start-of-image marker", 0},
      {"png signature",
       {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
       "no start-of-image marker",
       0},
      {"cut inside a segment",
       {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J'},
       "segment runs past the end",
       0},
      {"no scan", {0xFF, 0xD8, 0xFF, 0xD9}, "no start-of-scan marker", 0},
      {"progressive", progressive, "", 0xC2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JpegInfo info = read_jpeg(c.bytes);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.frame_marker, c.frame_marker);
  }
}

// ---------------------------------------------------------------------------
// WebP: RIFF chunks.

TEST(AssetsTest, LogoIsExtendedWebpWithCompressedAlphaAndLossyImage) {
  const auto path = kSource / "ui/assets/lumivane-logo.webp";
  const auto file = read_file(path);
  ASSERT_TRUE(file) << path;
  const Bytes& b = *file;
  // 30 bytes covers the RIFF header and the first chunk header with room to spare before the chunk
  // walk.
  ASSERT_GE(b.size(), 30u);
  ASSERT_TRUE(has_text(b, 0, "RIFF"));
  ASSERT_TRUE(has_text(b, 8, "WEBP"));
  // The RIFF size field counts everything after its own eight bytes of tag and size.
  EXPECT_EQ(le32(b, 4), b.size() - 8);

  std::vector<std::string> chunks;
  // Chunks start after the twelve-byte RIFF/WEBP header; each has a four-character tag and a
  // little-endian size.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string fourcc(b.begin() + at, b.begin() + at + 4);
    const std::size_t size = le32(b, at + 4);
    ASSERT_LE(at + 8 + size, b.size()) << fourcc;
    const std::size_t body = at + 8;
    chunks.push_back(fourcc);
    if (fourcc == "VP8X") {
      ASSERT_EQ(size, 10u);
      // In the VP8X flags byte, 0x10 marks alpha and 0x02 marks animation.
      EXPECT_TRUE(b[body] & 0x10) << "alpha flag";
      EXPECT_FALSE(b[body] & 0x02) << "animation flag";
      // The canvas width and height are stored minus one in 24 bits each, so a stored 439 means
      // 440 pixels.
      EXPECT_EQ(le24(b, body + 4) + 1, 440u);
      EXPECT_EQ(le24(b, body + 7) + 1, 135u);
    } else if (fourcc == "ALPH") {
      ASSERT_GE(size, 1u);
      // The low two bits of the ALPH header give the compression method; 1 means lossless.
      EXPECT_EQ(b[body] & 0x03, 1) << "alpha plane compressed losslessly";
    } else if (fourcc == "VP8 ") {
      ASSERT_GE(size, 10u);
      // Bit 0 of the VP8 frame tag is 0 for a key frame.
      EXPECT_EQ(b[body] & 0x01, 0) << "key frame";
      // Bytes 3 to 5 of a VP8 key frame hold its fixed start code.
      EXPECT_EQ(b[body + 3], 0x9D);
      EXPECT_EQ(b[body + 4], 0x01);
      EXPECT_EQ(b[body + 5], 0x2A);
      // Width and height are 14-bit fields; the top two bits of each carry a scale and are masked
      // off.
      EXPECT_EQ(le16(b, body + 6) & 0x3FFF, 440u);
      EXPECT_EQ(le16(b, body + 8) & 0x3FFF, 135u);
    }
    // Chunk bodies are padded to an even length, so a size of 9 moves on by 10.
    at = body + size + (size & 1);
  }
  const std::vector<std::string> expected = {"VP8X", "ALPH", "VP8 "};
  EXPECT_EQ(chunks, expected);
}

// ---------------------------------------------------------------------------
// Bundle icons: PNG headers and the icon directory of icon.ico.

TEST(AssetsTest, BundleIconsAreRgbaPngsOfTheirSizes) {
  // The @2x file is the 256-pixel version of the 128 icon.
  const std::vector<std::pair<const char*, std::uint32_t>> icons = {
      {"icons/32x32.png", 32}, {"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}};
  const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& [name, side] : icons) {
    SCOPED_TRACE(name);
    const auto file = read_file(kSource / name);
    ASSERT_TRUE(file);
    // 33 bytes is the signature (8), the IHDR length and type (8), its data (13) and its CRC (4).
    ASSERT_GE(file->size(), 33u);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file->begin()));
    EXPECT_TRUE(has_text(*file, 12, "IHDR"));
    EXPECT_EQ(be32(*file, 16), side);
    EXPECT_EQ(be32(*file, 20), side);
    EXPECT_EQ((*file)[24], 8) << "bit depth";
    // Colour type 6 with depth 8 means eight bits per channel with alpha.
    EXPECT_EQ((*file)[25], 6) << "colour type RGBA";
  }
}

TEST(AssetsTest, WindowsIconHoldsSixSizes) {
  const auto file = read_file(kSource / "icons/icon.ico");
  ASSERT_TRUE(file);
  const Bytes& b = *file;
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(le16(b, 0), 0u);
  EXPECT_EQ(le16(b, 2), 1u) << "icon, not cursor";
  // The six directory entries of 16 bytes each follow the six-byte header, hence the size check
  // below.
  ASSERT_EQ(le16(b, 4), 6u);
  ASSERT_GE(b.size(), 6u + 6 * 16);
  std::vector<std::uint32_t> sides;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // A width or height byte of 0 in an icon directory stands for 256.
    const std::uint32_t width = b[entry] == 0 ? 256 : b[entry];
    const std::uint32_t height = b[entry + 1] == 0 ? 256 : b[entry + 1];
    EXPECT_EQ(width, height);
    const std::uint32_t size = le32(b, entry + 8);
    const std::uint32_t offset = le32(b, entry + 12);
    // Summed in 64 bits so a large size and offset cannot wrap around and pass.
    EXPECT_LE(std::uint64_t{offset} + size, b.size());
    sides.push_back(width);
  }
  // Sorted so the check does not depend on the order of the entries in the file.
  std::sort(sides.begin(), sides.end());
  const std::vector<std::uint32_t> expected = {16, 24, 32, 48, 64, 256};
  EXPECT_EQ(sides, expected);
}

// ---------------------------------------------------------------------------
// The default window icon compiled into the program.

TEST(AssetsTest, DefaultWindowIconIsOpaqueMarkOnWhite) {
  const auto& icon = lumivane::config::default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // Pixels are tested four bytes at a time; at / 4 in the message is the pixel number.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  std::size_t white = 0;
  std::size_t marked = 0;
  for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
    EXPECT_EQ(icon.rgba[at + 3], 255) << "pixel " << at / 4;
    const bool is_white =
        icon.rgba[at] == 255 && icon.rgba[at + 1] == 255 && icon.rgba[at + 2] == 255;
    (is_white ? white : marked)++;
  }
  // The corners are the white ground; the mark covers a good part of the rest.
  for (std::size_t pixel : {0u, 31u, 32u * 31, 32u * 32 - 1}) {
    // The four corner pixels are 0, 31, 992 and 1023; each must be pure white.
    EXPECT_EQ(icon.rgba[pixel * 4], 255);
    EXPECT_EQ(icon.rgba[pixel * 4 + 1], 255);
    EXPECT_EQ(icon.rgba[pixel * 4 + 2], 255);
  }
  EXPECT_GT(white, 32u);
  // More than half of the 1024 pixels, over 512, must be marked.
  EXPECT_GT(marked, 32u * 32 / 2);
  // The same constant bytes on every call: nothing is copied.
  const auto& again = lumivane::config::default_window_icon();
  // The function returns a reference to the same object on every call.
  EXPECT_EQ(&again, &icon);
  EXPECT_EQ(again.rgba.data(), icon.rgba.data());
}

// ---------------------------------------------------------------------------
// The start page as stored, and as the build configures it.

// Counts CRLF line ends; problem stays empty when the bytes are UTF-8 without a
// byte-order mark and every line ends in CRLF.
struct TextCheck {
  std::string problem;
  std::size_t crlf = 0;
};

// Refuses a byte-order mark first, then scans once, checking line ends and UTF-8 sequences as it
// goes, and last requires CRLF at the very end.
TextCheck check_crlf_utf8(const Bytes& b) {
  TextCheck check;
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    check.problem = "byte-order mark";
    return check;
  }
  // The loop also advances inside its body, past the LF of a CRLF and past the continuation bytes
  // of a sequence.
  for (std::size_t at = 0; at < b.size(); ++at) {
    const std::uint8_t c = b[at];
    if (c == '\r' || c == '\n') {
      // Only CR immediately followed by LF counts; a lone LF, or a CR at the end of the bytes, is
      // a bare line end.
      if (c == '\r' && at + 1 < b.size() && b[at + 1] == '\n') {
        ++check.crlf;
        ++at;
        continue;
      }
      check.problem = "bare line end at offset " + std::to_string(at);
      return check;
    }
    if (c < 0x80) continue;
    // Lead bytes C2-DF take one continuation byte, E0-EF two and F0-F4 three; 80-C1 and F5-FF are
    // refused.
    const std::size_t extra = c >= 0xC2 && c < 0xE0   ? 1
                              : c >= 0xE0 && c < 0xF0 ? 2
                              : c >= 0xF0 && c < 0xF5 ? 3
                                                      : 0;
    // A sequence must also leave a byte after it, so a multibyte character as the very last byte
    // is refused; valid files end in CRLF anyway.
    if (extra == 0 || at + extra >= b.size()) {
      check.problem = "invalid UTF-8 at offset " + std::to_string(at);
      return check;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((b[at + k] & 0xC0) != 0x80) {
        check.problem = "invalid UTF-8 at offset " + std::to_string(at);
        return check;
      }
    }
    at += extra;
  }
  // An empty file fails here, as does one whose last line has no CRLF.
  if (b.size() < 2 || b[b.size() - 2] != '\r' || b[b.size() - 1] != '\n') {
    check.problem = "no line end after the last line";
  }
  return check;
}

TEST(AssetsTest, LineEndCheckFindsWhatIsNotCrlfUtf8) {
  const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  // For "a\r\nb\r" the CR at offset 4 has no LF after it, so the bare line end is reported at 4.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {bytes("a\r\nb\r\n"), ""},
      {bytes("a\nb\r\n"), "bare line end at offset 1"},
      {bytes("a\r\nb\r"), "bare line end at offset 4"},
      {bytes("a\r\nb"), "no line end after the last line"},
      {bytes("\xEF\xBB\xBF<html>\r\n"), "byte-order mark"},
      {bytes("\xE2\x80\x94\r\n"), ""},
      {bytes("\xE2\x80\r\n"), "invalid UTF-8 at offset 0"},
      {bytes("\xC3\r\n"), "invalid UTF-8 at offset 0"},
      {bytes("\xF8\x80\x80\x80\r\n"), "invalid UTF-8 at offset 0"},
  };
  for (const auto& [input, problem] : cases) {
    EXPECT_EQ(check_crlf_utf8(input).problem, problem);
  }
}

TEST(AssetsTest, StartPageIsStoredAsUtf8WithCrlfLineEnds) {
  const auto file = read_file(kSource / "ui/index.html");
  ASSERT_TRUE(file);
  const TextCheck check = check_crlf_utf8(*file);
  EXPECT_EQ(check.problem, "");
  EXPECT_GT(check.crlf, 100u);
}

TEST(AssetsTest, ConfiguredStartPageKeepsCrlfAndHasNoPlaceholderLeft) {
  // tools/tools.cmake configures the page the program embeds; tests/page
  // configures the one its browser tests load. Both must be complete.
  std::vector<std::filesystem::path> pages;
  // Checks both configured copies, the one the program embeds and the one the browser tests load,
  // whichever exist in this build.
  for (const char* relative : {"generated/ui/index.html", "tests/page/pages/index.html"}) {
    if (std::filesystem::exists(kBinary / relative)) pages.push_back(kBinary / relative);
  }
  // Skips instead of failing when neither page has been generated in this build tree.
  if (pages.empty()) GTEST_SKIP() << "no configured start page in this build";
  for (const auto& page : pages) {
    SCOPED_TRACE(page.string());
    const auto file = read_file(page);
    ASSERT_TRUE(file);
    EXPECT_EQ(check_crlf_utf8(*file).problem, "");
    const std::string text(file->begin(), file->end());
    // Any "@LUMIVANE_" left means the configure step did not replace that placeholder.
    EXPECT_EQ(text.find("@LUMIVANE_"), std::string::npos);
  }
}

}  // namespace
