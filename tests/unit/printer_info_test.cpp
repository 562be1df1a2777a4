// Printer records to list entries, and list entries to the reply's exact JSON.

#include "printing/printer_info.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::printing {
namespace {

// Each case parses one JSON record and expects the destination it maps to, or nothing. The cases
// require a "Name" that is a string, spelled in exactly this case; an empty name is allowed. They
// count "Default" as true only for the JSON literal true, treating a missing key, "True", 1, null
// or an array as false. Other keys are ignored, and any top-level value that is not an object
// gives nothing.
TEST(PrinterInfo, FromValue) {
  struct Case {
    const char* record;
    std::optional<os::PrinterDestination> info;
  };
  const Case cases[] = {
      {R"({"Name":"HP","Default":true})", os::PrinterDestination{"HP", true}},
      {R"({"Default":true,"Name":"HP"})", os::PrinterDestination{"HP", true}},
      {R"({"Name":"HP","Default":false})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP"})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"","Default":true})", os::PrinterDestination{"", true}},
      {R"({"Name":"HP","Default":"True"})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP","Default":1})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP","Default":null})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP","Default":[true]})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP","default":true})", os::PrinterDestination{"HP", false}},
      {R"({"Name":"HP","Default":true,"PortName":"USB001"})", os::PrinterDestination{"HP", true}},
      {R"({"Name":null,"Default":true})", std::nullopt},
      {R"({"Name":7})", std::nullopt},
      {R"({"Name":["HP"]})", std::nullopt},
      {R"({"name":"HP"})", std::nullopt},
      {R"({"NAME":"HP"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"("HP")", std::nullopt},
      {R"(["HP"])", std::nullopt},
      {R"([{"Name":"HP"}])", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(true)", std::nullopt},
      {R"(3.5)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(printer_info_from_value(nlohmann::json::parse(c.record)), c.info);
  }
}

// The cases expect no spaces, "name" before "default", the input order kept, and empty or repeated
// names written as they are. An empty list is written as [].
TEST(PrinterInfo, ToJsonIsCompactWithNameThenDefault) {
  EXPECT_EQ(printers_to_json({}), "[]");
  EXPECT_EQ(printers_to_json({{"A", false}}), R"([{"name":"A","default":false}])");
  EXPECT_EQ(printers_to_json({{"A", true}, {"", false}, {"A", true}}),
            R"([{"name":"A","default":true},{"name":"","default":false},)"
            R"({"name":"A","default":true}])");
}

TEST(PrinterInfo, ToJsonEscapesOnlyQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string name;
    std::string written;
  };
  const Case cases[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(\\server\queue)", R"("\\\\server\\queue")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0B\x0E\x1A\x1F", 6), R"("\u0000\u0001\u000b\u000e\u001a\u001f")"},
      {"/ < > & ' \x7F", "\"/ < > & ' \x7F\""},
      {"B\xC3\xBCro \xE2\x80\xA8 \xF0\x9F\x96\xA8",
       "\"B\xC3\xBCro \xE2\x80\xA8 \xF0\x9F\x96\xA8\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(printers_to_json({{c.name, false}}),
              "[{\"name\":" + c.written + ",\"default\":false}]");
  }
}

// Checks meaning rather than exact text by reading the output back with the nlohmann parser. Each
// single byte below 0x80 is its own printer, with the default flag set for even bytes. A final
// name joins all of them with some multi-byte text.
TEST(PrinterInfo, EveryByteReadsBackAsWritten) {
  // Each byte below 0x80 alone, and a name with all of them together.
  std::vector<os::PrinterDestination> printers;
  std::string all;
  for (int c = 0; c < 0x80; ++c) {
    printers.push_back({std::string(1, static_cast<char>(c)), c % 2 == 0});
    all += static_cast<char>(c);
  }
  printers.push_back({all + "\xC3\xA9\xE6\x97\xA5", true});
  const auto parsed = nlohmann::json::parse(printers_to_json(printers));
  ASSERT_EQ(parsed.size(), printers.size());
  for (std::size_t i = 0; i < printers.size(); ++i) {
    EXPECT_EQ(parsed[i].at("name").get<std::string>(), printers[i].name) << i;
    EXPECT_EQ(parsed[i].at("default").get<bool>(), printers[i].is_default) << i;
    // Exactly two members per entry, so nothing besides name and default may be written.
    EXPECT_EQ(parsed[i].size(), 2u);
  }
}

}  // namespace
}  // namespace lumivane::printing
