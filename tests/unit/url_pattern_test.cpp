/*
 * Tests the two address parsers of the configuration. UrlPattern compiles a small subset of URL
 * pattern syntax into per-component patterns and matches addresses against them. parse_web_address
 * normalises an address the way a browser does. The matching cases show the candidate is compared
 * in normalised form, so case, default ports and percent-encoded host characters do not change the
 * result. The address cases cover normalisation, idempotence, international hosts, and inputs that
 * must be refused rather than read some other way.
 */
#include "config/url_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/web_address.hpp"

namespace lumivane::config {
namespace {

// Components left out of the pattern default to "*". The port is the exception: it stays empty, so
// only the scheme's default port matches.
TEST(UrlPattern, CompilesTheHostedOriginPattern) {
  auto pattern = UrlPattern::compile("https://www.lumivane.com/*");
  ASSERT_TRUE(pattern) << pattern.error().text;
  EXPECT_EQ(pattern->protocol().to_string(), "https");
  EXPECT_EQ(pattern->username().to_string(), "*");
  EXPECT_EQ(pattern->password().to_string(), "*");
  EXPECT_EQ(pattern->hostname().to_string(), "www.lumivane.com");
  EXPECT_EQ(pattern->port().to_string(), "");
  EXPECT_EQ(pattern->pathname().to_string(), "/*");
  EXPECT_EQ(pattern->search().to_string(), "*");
  EXPECT_EQ(pattern->hash().to_string(), "*");
}

// A path that is missing or just "/" widens to "*", and so do an empty query and an empty
// fragment. All four spellings therefore give the same pattern, with scheme and host lower-cased.
TEST(UrlPattern, WidensMissingPathQueryAndFragment) {
  for (const char* text : {"https://lumivane.com", "https://lumivane.com/",
                           "https://lumivane.com/?#", "HTTPS://Lumivane.COM"}) {
    SCOPED_TRACE(text);
    auto pattern = UrlPattern::compile(text);
    ASSERT_TRUE(pattern) << pattern.error().text;
    EXPECT_EQ(pattern->protocol().to_string(), "https");
    EXPECT_EQ(pattern->hostname().to_string(), "lumivane.com");
    EXPECT_EQ(pattern->pathname().to_string(), "*");
    EXPECT_EQ(pattern->search().to_string(), "*");
    EXPECT_EQ(pattern->hash().to_string(), "*");
    EXPECT_TRUE(pattern->matches("https://lumivane.com/a/b?c=d#e"));
  }
  auto exact = UrlPattern::compile("https://lumivane.com:8443/app?x=1#top");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->port().to_string(), "8443");
  EXPECT_TRUE(exact->matches("https://lumivane.com:8443/app?x=1#top"));
  // Components that are written out must match exactly; dropping the fragment is enough to fail.
  EXPECT_FALSE(exact->matches("https://lumivane.com:8443/app?x=1"));
  // The scheme's default port is dropped when compiling, as it is when matching.
  EXPECT_EQ(UrlPattern::compile("https://lumivane.com:443/")->port().to_string(), "");
}

TEST(UrlPattern, RefusesSyntaxItDoesNotImplement) {
  // Refused: no scheme, a wildcard in the host, user info, named and regular-expression groups,
  // braces, a port with letters or above 65535, an IPv6 literal, and a wildcard inside a path
  // segment.
  for (const char* text :
       {"www.lumivane.com/*", "https://*.lumivane.com/*", "https://user@lumivane.com/*",
        "https://lumivane.com/:id", "https://lumivane.com/(a|b)", "https://lumivane.com/{x}?",
        "https://lumivane.com:80x/", "https://lumivane.com:70000/", "https://[::1]/*",
        "https://lumivane.com/a*b"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UrlPattern::compile(text));
  }
}

TEST(UrlPattern, HostedOriginMatches) {
  const auto pattern = UrlPattern::compile("https://www.lumivane.com/*").value();
  struct Case {
    const char* address;
    bool matches;
  };
  // Ports 443, 0443 and an empty port all count as the default. User info is ignored because the
  // pattern leaves it as "*", and %2E in the host decodes to a dot. A trailing dot, a host that
  // only begins with the wanted name, a missing "www", or the name appearing only in the query do
  // not match.
  const Case cases[] = {
      {"https://www.lumivane.com/auth?lang=fr&mode=login#x", true},
      {"https://www.lumivane.com", true},
      {"https://www.lumivane.com/", true},
      {"https://www.lumivane.com:443/calendar", true},
      {"https://www.lumivane.com:0443/", true},
      {"https://www.lumivane.com:/", true},
      {"https://user:pw@www.lumivane.com/", true},
      {"https://WWW.LUMIVANE.COM/Calendar", true},
      {"HTTPS://www.lumivane.com/", true},
      {"https://www%2Elumivane.com/", true},
      {"https://www.lumivane.com/search?q=a|b&f[x]=1#a#b", true},
      {"https://www.lumivane.com:8443/", false},
      {"https://www.lumivane.com:80/", false},
      {"http://www.lumivane.com/", false},
      {"wss://www.lumivane.com/", false},
      {"https://evil.com/?https://www.lumivane.com/", false},
      {"https://www.lumivane.com.evil.com/", false},
      {"https://www.lumivane.com@evil.com/", false},
      {"https://www.lumivane.com./", false},
      {"https://lumivane.com/", false},
      {"https://www.lumivane.com\\@evil.com/", false},
      {"https://www.lumivane.com:99999/", false},
      {"https:www.lumivane.com", false},
      {"lumivane://localhost/index.html", false},
      {"", false},
      {" https://www.lumivane.com/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(pattern.matches(c.address), c.matches);
  }
}

// Special schemes lose their default port and the port's leading zeros, resolve dot segments, and
// percent-encode what a browser would. Each href is parsed again to show that normalising is
// idempotent.
TEST(WebAddress, NormalisesLikeABrowser) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    const char* port;
    const char* pathname;
    const char* href;
  };
  // Worked example: the path's | becomes %7C, the second # in the fragment becomes %23, and a lone
  // % becomes %25 because it starts no escape.
  const Case cases[] = {
      {"HTTPS://WWW.Lumivane.COM", "https", "www.lumivane.com", "", "/",
       "https://www.lumivane.com/"},
      {"https://example.com:443/a/../b?q#f", "https", "example.com", "", "/b",
       "https://example.com/b?q#f"},
      {"http://localhost:01420/x", "http", "localhost", "1420", "/x", "http://localhost:1420/x"},
      {"http://h:80", "http", "h", "", "/", "http://h/"},
      {"https://u:p@h.example/", "https", "h.example", "", "/", "https://u:p@h.example/"},
      {"https://a%2Db.example/", "https", "a-b.example", "", "/", "https://a-b.example/"},
      {"https://h.example/p|q?a=[1]#x#y", "https", "h.example", "", "/p%7Cq",
       "https://h.example/p%7Cq?a=%5B1%5D#x%23y"},
      {"https://h.example/50%", "https", "h.example", "", "/50%25", "https://h.example/50%25"},
      {"mailto:someone@example.com", "mailto", "", "", "someone@example.com",
       "mailto:someone@example.com"},
      {"about:blank", "about", "", "", "blank", "about:blank"},
      {"file:///tmp/lumivane-print-1.html", "file", "", "", "/tmp/lumivane-print-1.html",
       "file:///tmp/lumivane-print-1.html"},
      {"lumivane://localhost/index.html?lang=fr", "lumivane", "localhost", "", "/index.html",
       "lumivane://localhost/index.html?lang=fr"},
      {"http://[::1]:8080/", "http", "[::1]", "8080", "/", "http://[::1]:8080/"},
      // Paths of other schemes stay as written.
      {"p:.//.//x", "p", "", "", ".//.//x", "p:.//.//x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto address = parse_web_address(c.text);
    ASSERT_TRUE(address) << address.error().text;
    EXPECT_EQ(address->scheme, c.scheme);
    EXPECT_EQ(address->host, c.host);
    EXPECT_FALSE(address->host_is_international);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->pathname, c.pathname);
    EXPECT_EQ(address->href, c.href);
    // Normalising twice changes nothing.
    auto again = parse_web_address(address->href);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href, address->href);
  }
}

TEST(WebAddress, InternationalHostsAreMarked) {
  // A host written in percent-encoded UTF-8 is decoded and flagged. A host already in xn-- form is
  // plain ASCII and is not flagged.
  auto address = parse_web_address("https://b%C3%BCcher.example/");
  ASSERT_TRUE(address);
  EXPECT_TRUE(address->host_is_international);
  EXPECT_EQ(address->host,
            "b\xC3\xBC"
            "cher.example");
  auto ascii = parse_web_address("https://xn--bcher-kva.example/");
  ASSERT_TRUE(ascii);
  EXPECT_FALSE(ascii->host_is_international);
}

TEST(WebAddress, RefusesWhatABrowserWouldNotLoadAsWritten) {
  // Each input must fail outright. The cases include a backslash, or an encoded slash or NUL, in
  // the host, and a raw non-ASCII host (the percent-encoded form above is accepted). They also
  // include an empty authority, a bad or too large port, and hosts with trailing junk.
  for (const char* text : {
           "",
           "www.lumivane.com",
           "/relative/path",
           " https://www.lumivane.com/",
           "https://",
           "https:///evil.com",
           "https:evil.com",
           "http://user@:80/",
           "https://www.lumivane.com\\@evil.com/",
           "https://www.lumivane.com\\evil.com",
           "https://evil.com%2F.lumivane-cloud.net/",
           "https://evil.com%00.lumivane.com/",
           "https://h.example:65536/",
           "https://h.example:80x/",
           "https://b\xC3\xBC"
           "cher.example/",
           "ht tp://h.example/",
           // Boost.URL reads these as a shorter host followed by a path.
           "https://h.example:443evil.com/",
           "http://1.2.3.4x/",
           "http://6.6.0%2E2s/",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_web_address(text));
  }
}

}  // namespace
}  // namespace lumivane::config
