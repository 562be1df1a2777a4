// Serving requests under the built-in origin: address to key, the fallbacks to
// the start page, and content types.

#include "shell/embedded_protocol.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/embedded_file_table.hpp"
#include "config/embedded_table_builder.hpp"
#include "shell/builtin_origin.hpp"

namespace lumivane::shell {
namespace {

namespace fs = std::filesystem;
using config::BuiltEmbeddedTable;
using config::EmbeddedSourceFile;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  // Each char is converted to uint8_t by value, so embedded high bytes and NULs come through
  // unchanged.
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// A small stand-in for the start page's files, built with the same builder.
const std::map<std::string, std::string>& test_files() {
  // The keys include a folder with its own index.html, a name that exists both as ".html" and as
  // "/index.html", a text file and a non-ASCII name, so each fallback rule has a file to hit. The
  // length 20 given for the photos keeps the bytes after the embedded \x00, where the C-string
  // constructor would stop.
  static const std::map<std::string, std::string> files = {
      {"/index.html", "<!DOCTYPE html>\r\n<html><body>start page</body></html>\r\n"},
      {"/assets/salon-en.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF en photo", 20)},
      {"/assets/salon-fr.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF fr photo", 20)},
      {"/assets/lumivane-logo.webp", "RIFF\x10\x00\x00\x00WEBPVP8X logo"},
      {"/help/index.html", "<html><p>help</p></html>"},
      {"/guide.html", "<html><p>guide</p></html>"},
      {"/guide/index.html", "<html><p>guide folder</p></html>"},
      {"/notes.txt", "just some notes"},
      {"/caf\xC3\xA9.txt", "accented name"},
  };
  return files;
}

const BuiltEmbeddedTable& test_table() {
  // The table is built once, on first use, and shared by every test here. A test that damages it
  // works on a copy.
  static const BuiltEmbeddedTable table = [] {
    std::vector<EmbeddedSourceFile> files;
    for (const auto& [key, content] : test_files()) files.push_back({key, bytes_of(content)});
    return std::move(config::build_embedded_table(files)).value();
  }();
  return table;
}

std::string origin(std::string_view rest) {
  // The cases can then be written as paths under the built-in origin.
  return std::string(kBuiltinOrigin) + std::string(rest);
}

TEST(EmbeddedProtocol, ServesEachAddressFromItsKeyOrTheStartPage) {
  struct Case {
    std::string address;
    std::string key;  // whose content is served
    std::string content_type;
  };
  // Every address gets status 200. One that names no file, or that is not under the built-in
  // origin, gets the start page. Scheme and host match without regard to case, but a longer host
  // such as localhostx counts as another host. Percent escapes are decoded before the lookup.
  const Case cases[] = {
      {origin(""), "/index.html", "text/html"},
      {origin("/"), "/index.html", "text/html"},
      {origin("/index.html?lang=fr"), "/index.html", "text/html"},
      {origin("/index.html#x"), "/index.html", "text/html"},
      {origin("/assets/salon-en.jpg"), "/assets/salon-en.jpg", "image/jpeg"},
      {origin("/assets/salon-fr.jpg?v=2#top"), "/assets/salon-fr.jpg", "image/jpeg"},
      {origin("/assets/lumivane-logo.webp"), "/assets/lumivane-logo.webp", "image/webp"},
      {origin("/assets/salon-de.jpg"), "/index.html", "text/html"},
      {origin("/assets/"), "/index.html", "text/html"},
      {origin("/favicon.ico"), "/index.html", "text/html"},
      {origin("/missing.svg"), "/index.html", "text/html"},
      {origin("/index"), "/index.html", "text/html"},
      {origin("/assets/salon%2Den.jpg"), "/assets/salon-en.jpg", "image/jpeg"},
      {origin("/help"), "/help/index.html", "text/html"},
      {origin("/help/"), "/help/index.html", "text/html"},
      {origin("/guide"), "/guide.html", "text/html"},  // ".html" before "/index.html"
      {origin("/notes.txt"), "/notes.txt", "text/plain"},
      {origin("/caf%C3%A9.txt"), "/caf\xC3\xA9.txt", "text/plain"},
      {origin("/caf%c3%a9.txt"), "/caf\xC3\xA9.txt", "text/plain"},
      {"LUMIVANE://LocalHost/assets/salon-en.jpg", "/assets/salon-en.jpg", "image/jpeg"},
      {"lumivane://localhostx/assets/salon-en.jpg", "/index.html", "text/html"},
      {"https://www.lumivane.com/assets/salon-en.jpg", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
  };
  const config::EmbeddedFileTable table = test_table().view();
  for (const Case& c : cases) {
    // For a path p, the cases show this order: p, then p with ".html", then p with "/index.html",
    // then the start page. So "/guide" gets guide.html even though guide/index.html exists, and
    // "/help" gets help/index.html.
    const EmbeddedResponse response = serve_embedded_request(table, c.address);
    EXPECT_EQ(response.status, 200) << c.address;
    EXPECT_EQ(response.content_type, c.content_type) << c.address;
    // The body is compared with the exact bytes of the expected key, so a fallback to the start
    // page shows up here as well as in the content type.
    EXPECT_EQ(response.body, bytes_of(test_files().at(c.key))) << c.address;
  }
}

TEST(EmbeddedProtocol, RequestPathFromAddress) {
  // The result drops the leading slash, any query and any fragment, with the fragment cut first,
  // as "/x#frag?y" shows. A bare "/" or an empty path gives index.html, but "//" gives an empty
  // name. One trailing slash is removed before percent decoding, so an encoded slash at the end
  // survives. Incomplete or non-hex escapes stay literal, and '+' stays '+'. Decoded bytes that do
  // not form valid UTF-8 become replacement sequences: one for the truncated pair and three for
  // the three-byte surrogate. Addresses on another scheme or host give index.html.
  const std::pair<std::string, std::string> cases[] = {
      {origin(""), "index.html"},
      {origin("/"), "index.html"},
      {origin("?lang=fr"), "index.html"},
      {origin("/index.html?lang=fr"), "index.html"},
      {origin("/x#frag?y"), "x"},
      {origin("/assets/"), "assets"},
      {origin("//"), ""},
      {origin("/a%2Fb/"), "a/b"},
      {origin("/a%2F"), "a/"},  // the trailing "/" goes before decoding
      {origin("/caf%C3%A9"), "caf\xC3\xA9"},
      {origin("/caf%E9"), "caf\xEF\xBF\xBD"},
      {origin("/%E2%82"), "\xEF\xBF\xBD"},                             // truncated sequence
      {origin("/%ED%A0%80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {origin("/%F0%9F%98%80"), "\xF0\x9F\x98\x80"},
      {origin("/100%"), "100%"},
      {origin("/a%2"), "a%2"},
      {origin("/%zz"), "%zz"},
      {origin("/a+b%20c"), "a+b c"},
      {"lumivane://localhost.evil/x", "index.html"},
      {"http://localhost/x", "index.html"},
      {"", "index.html"},
  };
  for (const auto& [address, path] : cases) {
    EXPECT_EQ(embedded_request_path(address), path) << address;
  }
}

TEST(EmbeddedProtocol, ContentTypeFromSignatureThenExtension) {
  struct Case {
    std::string path;
    std::string content;
    std::string content_type;
  };
  // Leading whitespace is skipped before the content is examined. An HTML start, matched without
  // regard to case and needing a tag-closing character after the name, beats ".txt", yet ".svg"
  // beats HTML content. Other signatures decide for extensionless or misleading names, and "RIFF"
  // alone does not make webp. Otherwise the extension decides, matched without regard to case. An
  // unknown or missing extension gives application/octet-stream.
  const Case cases[] = {
      {"index.html", " \r\n\t<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "text/html"},
      {"page", "<!doctype html><title>x</title>", "text/html"},
      {"notes.txt", "<HTML>", "text/html"},
      {"notes.txt", "<!-- comment -->", "text/html"},
      {"notes.txt", "<htmlx>", "text/plain"},
      {"notes.txt", "<p", "text/plain"},
      {"logo.svg", "<!DOCTYPE html><svg/>", "image/svg+xml"},
      {"LOGO.SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"photo.bin", std::string("\xFF\xD8\xFF\xDB", 4), "image/jpeg"},
      {"picture", std::string("\x89PNG\r\n\x1A\n\0\0", 10), "image/png"},
      {"anim", "GIF89a....", "image/gif"},
      {"logo", std::string("RIFF\0\0\0\0WEBPVP8L", 16), "image/webp"},
      {"riff.wav", std::string("RIFF\0\0\0\0WAVEfmt ", 16), "application/octet-stream"},
      {"favicon", std::string("\0\0\1\0\1\0", 6), "image/x-icon"},
      {"font.bin", "wOF2....", "font/woff2"},
      {"doc", "%PDF-1.7", "application/pdf"},
      {"app.js", "console.log('<html>')", "text/javascript"},
      {"app.mjs", "export {}", "text/javascript"},
      {"style.css", "body { color: red }", "text/css"},
      {"data.json", "{\"a\": 1}", "application/json"},
      {"PHOTO.JPG", "not really", "image/jpeg"},
      {"font.woff2", "", "font/woff2"},
      {"notes.txt", "plain words", "text/plain"},
      {"file.xyz", "hello", "application/octet-stream"},
      {"no-extension", "hello", "application/octet-stream"},
      {"dir.v2/readme", "hello", "application/octet-stream"},
      {"", "", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    // "dir.v2/readme" shows that a dot in a folder name gives the file no extension. "app.js"
    // shows that HTML text later in the content does not count as a signature.
    EXPECT_EQ(embedded_content_type(c.path, bytes_of(c.content)), c.content_type)
        << c.path << " / " << c.content;
  }
}

TEST(EmbeddedProtocol, HtmlIsPassedAsUtf8WithReplacementOtherFilesUnchanged) {
  // The text holds two non-ASCII runs. In the HTML response only the first is replaced, while the
  // text file's body keeps both unchanged.
  const std::string invalid = "<html>caf\xE9 \xC3\xA9</html>";
  Result<BuiltEmbeddedTable> built = config::build_embedded_table(
      {{"/index.html", bytes_of(invalid)}, {"/raw.txt", bytes_of(invalid)}});
  ASSERT_TRUE(built.ok());
  const EmbeddedResponse page = serve_embedded_request(built->view(), origin("/index.html"));
  EXPECT_EQ(page.body, bytes_of("<html>caf\xEF\xBF\xBD \xC3\xA9</html>"));
  const EmbeddedResponse raw = serve_embedded_request(built->view(), origin("/raw.txt"));
  EXPECT_EQ(raw.body, bytes_of(invalid));
  EXPECT_EQ(raw.content_type, "text/html");  // the signature decides over ".txt"
}

TEST(EmbeddedProtocol, DamagedFileFallsThroughToTheStartPage) {
  // This is a copy of the shared table, so damaging its bytes leaves test_table() intact for the
  // other tests.
  BuiltEmbeddedTable damaged = test_table();
  const config::EmbeddedFileEntry* entry =
      config::find_embedded_entry(damaged.view(), "/assets/salon-en.jpg");
  ASSERT_NE(entry, nullptr);
  // Overwriting the entry's whole stream makes its lookup fail. The request is then handled like a
  // missing file and gets the start page with 200.
  std::fill_n(damaged.data_bytes.begin() + entry->data_offset, entry->data_length, 0xff);
  const EmbeddedResponse response =
      serve_embedded_request(damaged.view(), origin("/assets/salon-en.jpg"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html");
  EXPECT_EQ(response.body, bytes_of(test_files().at("/index.html")));
}

TEST(EmbeddedProtocol, WithoutAStartPageTheAnswerIs404) {
  // Without /index.html there is nothing to fall back to, so a missing path gets 404 with an empty
  // body. Files that exist are still served.
  Result<BuiltEmbeddedTable> built = config::build_embedded_table({{"/other.txt", {'x'}}});
  ASSERT_TRUE(built.ok());
  const EmbeddedResponse response = serve_embedded_request(built->view(), origin("/missing"));
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(serve_embedded_request(built->view(), origin("/other.txt")).status, 200);
}

TEST(EmbeddedProtocol, ServesTheProgramsOwnStartPageFiles) {
  const config::EmbeddedFileTable& table = config::embedded_start_page_files();
  // HTML is compared with the configured copy in the build folder, while the assets below come
  // straight from ui/.
  const fs::path configured = fs::path(LUMIVANE_BINARY_DIR) / "generated" / "ui";
  const fs::path ui = fs::path(LUMIVANE_SOURCE_DIR) / "ui";

  // An empty path, the root, a query and an unknown file all resolve to the start page.
  for (const char* address : {"", "/", "/index.html?lang=fr", "/favicon.ico"}) {
    const EmbeddedResponse page = serve_embedded_request(table, origin(address));
    EXPECT_EQ(page.status, 200) << address;
    EXPECT_EQ(page.content_type, "text/html") << address;
    EXPECT_TRUE(page.body == read_bytes(configured / "index.html")) << address;
  }

  const std::pair<const char*, const char*> assets[] = {
      {"assets/salon-en.jpg", "image/jpeg"},       {"assets/salon-fr.jpg", "image/jpeg"},
      {"assets/salon-es.jpg", "image/jpeg"},       {"assets/salon-pt.jpg", "image/jpeg"},
      {"assets/lumivane-logo.webp", "image/webp"},
  };
  for (const auto& [path, type] : assets) {
    if (!fs::exists(ui / path)) continue;  // the images arrive with the start page
    // The asset paths carry no leading slash, so origin("/") supplies it.
    const EmbeddedResponse response = serve_embedded_request(table, origin("/") + path);
    EXPECT_EQ(response.content_type, type) << path;
    EXPECT_TRUE(response.body == read_bytes(ui / path)) << path;
  }
}

}  // namespace
}  // namespace lumivane::shell
