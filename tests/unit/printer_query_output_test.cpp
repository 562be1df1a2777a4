// The printer query's standard output, byte for byte, and the list_printers
// reply it turns into.

#include "printing/printer_query_output.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printing/printer_info.hpp"

namespace lumivane::printing {
namespace {

// Views the text's own bytes as the byte span the parser takes, without copying; the span is only
// valid while the viewed text lives.
std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// Every character with the White_Space property, in UTF-8.
constexpr std::string_view kAllWhiteSpace =
    "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80"
    "\xE2\x80\x80\xE2\x80\x81\xE2\x80\x82\xE2\x80\x83\xE2\x80\x84\xE2\x80\x85"
    "\xE2\x80\x86\xE2\x80\x87\xE2\x80\x88\xE2\x80\x89\xE2\x80\x8A"
    "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";

// Spliced into expected replies wherever the cases below expect invalid UTF-8 to be replaced.
#define FFFD "\xEF\xBF\xBD"

// One query output and what it must become. reply holds the exact JSON expected, and an empty
// optional means parsing must fail with a non-empty error text.
struct OutputCase {
  const char* what;
  std::string_view output;
  std::optional<std::string_view> reply;  // nothing: the call is rejected
};

// The cases expect white space of any kind around a single JSON value to be skipped and a lone
// object to count as a one-element list. Records without a string Name are dropped in place, and
// any other top-level value means no printers. Invalid UTF-8 inside strings is replaced. A second
// value, a NUL byte, a byte-order mark, invalid UTF-8 outside strings, truncation or a lone
// surrogate escape rejects the whole output.
const OutputCase kCases[] = {
    {"one printer: a single object", R"({"Name":"HP LaserJet 4000","Default":true})",
     R"([{"name":"HP LaserJet 4000","default":true}])"},
    {"several printers: an array, in order",
     "[{\"Name\":\"Microsoft Print to PDF\",\"Default\":false},"
     "{\"Name\":\"Brother HL-L2350DW\",\"Default\":true},{\"Name\":\"Fax\",\"Default\":false}]"
     "\r\n",
     R"([{"name":"Microsoft Print to PDF","default":false},)"
     R"({"name":"Brother HL-L2350DW","default":true},{"name":"Fax","default":false}])"},
    {"no printer: nothing at all", "", "[]"},
    {"only ASCII white space", " \r\n\t\r\n", "[]"},
    {"only white space, U+0085, U+00A0 and U+3000 included", "\xC2\xA0\xE3\x80\x80\xC2\x85\n",
     "[]"},
    {"only white space, every kind", kAllWhiteSpace, "[]"},
    {"every kind of white space around the value",
     std::string_view("\xE3\x80\x80\xC2\xA0\xE2\x80\xA9{\"Name\":\"P\"}\xC2\x85\xE2\x80\x8A\n"),
     R"([{"name":"P","default":false}])"},
    {"a byte-order mark is not white space", "\xEF\xBB\xBF{\"Name\":\"P\"}", std::nullopt},
    {"a byte-order mark behind white space", "\r\n\xEF\xBB\xBF[]", std::nullopt},
    {"a byte-order mark after the value", "[]\xEF\xBB\xBF", std::nullopt},
    {"a zero-width space is not white space", "\xE2\x80\x8B[]", std::nullopt},
    {"invalid UTF-8 in a name",
     "{\"Name\":\"Dru\xFF"
     "cker\"}",
     R"([{"name":"Dru)" FFFD R"(cker","default":false}])"},
    {"each maximal subpart of bad UTF-8 is one U+FFFD",
     // truncated 3-byte, overlong E0 80, stray continuation, C0 lead, surrogate
     // ED A0 80, past U+10FFFF F4 90, truncated 4-byte at the end of the name
     "{\"Name\":\"a\xE2\x82"
     "b\xE0\x80"
     "c\x80"
     "d\xC0\xAF"
     "e\xED\xA0\x80"
     "f\xF4\x90\x80\x80"
     "g\xF0\x9F\x96\"}",
     "[{\"name\":\"a" FFFD "b" FFFD FFFD "c" FFFD "d" FFFD FFFD "e" FFFD FFFD FFFD
     "f" FFFD FFFD FFFD FFFD "g" FFFD "\",\"default\":false}]"},
    {"invalid UTF-8 outside a string is a parse error", "\xFF[]", std::nullopt},
    {"\"Default\" as the text \"True\" is false",
     R"([{"Name":"A","Default":"True"},{"Name":"B","Default":1},{"Name":"C","Default":null},)"
     R"({"Name":"D"}])",
     R"([{"name":"A","default":false},{"name":"B","default":false},)"
     R"({"name":"C","default":false},{"name":"D","default":false}])"},
    {"records without a string \"Name\" are left out, the others keep their order",
     R"([{"Name":"A"},{"Name":null},{"Default":true},{"Name":42},{"name":"lower"},"X",7,null,)"
     R"([{"Name":"nested"}],{"Name":{"x":1}},{"Name":"B","Default":true}])",
     R"([{"name":"A","default":false},{"name":"B","default":true}])"},
    {"a bare string", R"("HP LaserJet")", "[]"},
    {"a bare number", "42", "[]"},
    {"true", "true", "[]"},
    {"false", "false", "[]"},
    {"null", "null", "[]"},
    {"an object without \"Name\"", "{}", "[]"},
    {"an empty array", "[]", "[]"},
    {"quotes and backslashes are escaped", R"({"Name":"\\\\srv\\HP \"Floor 2\""})",
     R"([{"name":"\\\\srv\\HP \"Floor 2\"","default":false}])"},
    {"non-ASCII letters come back unescaped", R"({"Name":"B\u00fcro \u65e5\u672c \ud83d\udda8"})",
     "[{\"name\":\"B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x96\xA8\",\"default\":false}]"},
    {"control characters", R"({"Name":"a\u0001b\u001Fc\b\t\n\f\r\u007f/\/"})",
     "[{\"name\":\"a\\u0001b\\u001fc\\b\\t\\n\\f\\r\x7F//\",\"default\":false}]"},
    {"duplicates are kept", R"([{"Name":"P","Default":true},{"Name":"P","Default":true}])",
     R"([{"name":"P","default":true},{"name":"P","default":true}])"},
    {"two JSON values", "{}{}", std::nullopt},
    {"two arrays on two lines", "[]\r\n[]", std::nullopt},
    {"an error message instead of JSON", "Get-CimInstance : Access denied", std::nullopt},
    {"cut short", R"([{"Name":"A"},{"Na)", std::nullopt},
    {"a NUL byte after the value", std::string_view("{}\0", 3), std::nullopt},
    {"a NUL byte between two values", std::string_view("[]\0[]", 5), std::nullopt},
    {"a NUL byte inside the array", std::string_view("[1\0]", 4), std::nullopt},
    {"a NUL byte in a name", std::string_view("{\"Name\":\"a\0b\"}", 13), std::nullopt},
    {"a lone surrogate escape", R"({"Name":"\ud800"})", std::nullopt},
};

// Each output is parsed and the result is then written with printers_to_json, so each expected
// reply also fixes the escaping and the field order of the names.
TEST(PrinterQueryOutput, RepliesToEachOutput) {
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto printers = printers_from_query_output(bytes_of(c.output));
    if (c.reply) {
      // An ASSERT failure returns from the whole test, so one failing case hides any later ones.
      // The dereference below runs only after success.
      ASSERT_TRUE(printers.ok()) << printers.error().text;
      EXPECT_EQ(printers_to_json(*printers), *c.reply);
    } else {
      ASSERT_FALSE(printers.ok()) << printers_to_json(*printers);
      EXPECT_FALSE(printers.error().text.empty());
    }
  }
}

// Two hundred thousand nested empty arrays must parse to no printers. A parser that recursed once
// per level would need that many stack frames.
TEST(PrinterQueryOutput, DeepNestingIsHandledWithoutRecursion) {
  const std::size_t depth = 200'000;
  const std::string open(depth, '[');
  const auto balanced = printers_from_query_output(bytes_of(open + std::string(depth, ']')));
  ASSERT_TRUE(balanced.ok()) << balanced.error().text;
  EXPECT_TRUE(balanced->empty());
  // The same opening brackets never closed form an output cut short, which must be an error rather
  // than an empty list.
  EXPECT_FALSE(printers_from_query_output(bytes_of(open)).ok());
}

// Builds five thousand records with the only default at index 4321. The output and the expected
// reply are built in the same loop, so entry i in both is named "Printer i".
TEST(PrinterQueryOutput, ManyPrintersKeepTheirOrder) {
  std::string output = "[";
  std::string reply = "[";
  for (int i = 0; i < 5000; ++i) {
    const std::string sep = i == 0 ? "" : ",";
    const std::string name = "Printer " + std::to_string(i);
    output +=
        sep + R"({"Name":")" + name + R"(","Default":)" + (i == 4321 ? "true" : "false") + "}";
    reply += sep + R"({"name":")" + name + R"(","default":)" + (i == 4321 ? "true" : "false") + "}";
  }
  output += "]";
  reply += "]";
  const auto printers = printers_from_query_output(bytes_of(output));
  ASSERT_TRUE(printers.ok()) << printers.error().text;
  EXPECT_EQ(printers_to_json(*printers), reply);
}

}  // namespace
}  // namespace lumivane::printing
