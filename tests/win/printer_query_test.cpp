// The printer list through the real child-process path: the fake
// powershell.exe beside the test program prints what each case asks for, and
// the reply is what list_printers gives a page.

#include <optional>
#include <string>
#include <vector>

#include "printing/printer_list.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

struct Reply {
  bool ok = false;
  std::string text;  // the JSON reply, or the error text
};

Reply list_printers_with_output(std::string_view output, std::string_view error_text = {},
                                std::string_view exit_status = {}) {
  ScratchDir dir;
  write_file(dir.path() / "stdout.bin", output);
  ScopedEnvironmentVariable stdout_file("LUMIVANE_FAKE_PS_STDOUT", utf8(dir.path() / "stdout.bin"));
  std::optional<ScopedEnvironmentVariable> stderr_text;
  if (!error_text.empty()) stderr_text.emplace("LUMIVANE_FAKE_PS_STDERR", error_text);
  std::optional<ScopedEnvironmentVariable> status;
  if (!exit_status.empty()) status.emplace("LUMIVANE_FAKE_PS_EXIT", exit_status);
  Result<std::string> reply = list_printers_reply_json();
  return reply ? Reply{true, *reply} : Reply{false, reply.error().text};
}

}  // namespace

WIN_TEST(printer_list_from_powershell_output) {
  struct Case {
    std::string name;
    std::string output;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"one object", "{\"Name\":\"Office\",\"Default\":true}\r\n",
       R"([{"name":"Office","default":true}])"},
      {"an array",
       "[{\"Name\":\"A\",\"Default\":false},{\"Name\":\"B\",\"Default\":true},"
       "{\"Name\":null,\"Default\":false},{\"Name\":\"A\",\"Default\":\"True\"}]\r\n",
       R"([{"name":"A","default":false},{"name":"B","default":true},{"name":"A","default":false}])"},
      {"nothing", "", "[]"},
      {"only white space", " \r\n\t\xC2\xA0\xE3\x80\x80\r\n", "[]"},
      {"invalid UTF-8 in a name", "{\"Name\":\"Caf\xE9 \xFF\",\"Default\":false}",
       "[{\"name\":\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\",\"default\":false}]"},
      {"quotes and backslashes", R"({"Name":"\\\\srv\\Q \"2\"","Default":true})",
       R"([{"name":"\\\\srv\\Q \"2\"","default":true}])"},
      {"non-ASCII letters", "{\"Name\":\"Impressora Sal\xC3\xA3o\",\"Default\":false}",
       "[{\"name\":\"Impressora Sal\xC3\xA3o\",\"default\":false}]"},
      {"a bare string", "\"Office\"", "[]"},
  };
  for (const Case& c : cases) {
    const Reply reply = list_printers_with_output(c.output);
    check(reply.ok, c.name + " resolves", __FILE__, __LINE__, "  " + reply.text);
    check_equal(reply.text, c.reply, c.name, __FILE__, __LINE__);
  }
}

WIN_TEST(printer_list_rejects_output_with_a_byte_order_mark) {
  // U+FEFF is no white space: it stays, and the JSON reader refuses it.
  const Reply reply = list_printers_with_output("\xEF\xBB\xBF{\"Name\":\"A\",\"Default\":true}");
  EXPECT_TRUE(!reply.ok);
  EXPECT_TRUE(!reply.text.empty());
}

WIN_TEST(printer_list_ignores_standard_error_and_exit_status) {
  const Reply reply = list_printers_with_output("", "Get-CimInstance : Access denied.\r\n", "1");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, std::string("[]"));
}

WIN_TEST(printer_query_runs_powershell_without_console_or_input) {
  // Run from a program without a console, as the windowed product is.
  ScratchDir dir;
  const auto record = dir.path() / "record.txt";
  write_file(dir.path() / "stdout.bin", "{\"Name\":\"A\",\"Default\":true}");
  ScopedEnvironmentVariable recording("LUMIVANE_FAKE_PS_RECORD", utf8(record));
  ScopedEnvironmentVariable output("LUMIVANE_FAKE_PS_STDOUT", utf8(dir.path() / "stdout.bin"));
  auto run = run_program(utf8(test_program_path()), {"--without-console", "printer-query"});
  if (!EXPECT_TRUE(run.ok())) return;
  EXPECT_EQ(run->standard_output, std::string(R"([{"name":"A","default":true}])"));
  EXPECT_EQ(read_file(record),
            std::string("console-window=none\n"
                        "stdin=eof\n"
                        "-NoProfile\n"
                        "-NonInteractive\n"
                        "-Command\n"
                        "Get-CimInstance Win32_Printer | Select-Object Name,Default | "
                        "ConvertTo-Json -Compress\n"));
}

}  // namespace lumivane::wintest
