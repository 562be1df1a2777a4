// The printer list through the real child-process path: the fake
// powershell.exe on the PATH prints what each case asks for, and the reply is
// what list_printers gives a page.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "os/win32/unique_handle.hpp"
#include "printing/printer_list.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

using printing::list_printers_reply_json;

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

// Starts "powershell" the way a plain CreateProcessW call does, with no
// application name, and waits for it.
bool run_bare_powershell_with_the_systems_search() {
  std::wstring line = L"powershell";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  os::win32::UniqueHandle process(info.hProcess);
  os::win32::UniqueHandle thread(info.hThread);
  return WaitForSingleObject(process.get(), 60'000) == WAIT_OBJECT_0;
}

}  // namespace

WIN_TEST(printer_query_never_runs_a_powershell_from_the_current_folder) {
  // A copy of the fake planted in the current folder; the genuine one is on
  // the PATH. Each copy writes the path of its own executable. None may be
  // beside this program, where the system looks before the current folder.
  if (!check(!std::filesystem::exists(test_program_dir() / "powershell.exe"),
             "no powershell.exe beside the test program", __FILE__, __LINE__)) {
    return;
  }
  ScratchDir planted;
  std::filesystem::copy_file(fake_path_dir() / "powershell.exe", planted.path() / "powershell.exe");
  ScratchDir dir;
  const auto where = dir.path() / "where.txt";
  write_file(dir.path() / "stdout.bin", "{\"Name\":\"A\",\"Default\":true}");
  ScopedEnvironmentVariable where_file("LUMIVANE_FAKE_PS_WHERE", utf8(where));
  ScopedEnvironmentVariable output("LUMIVANE_FAKE_PS_STDOUT", utf8(dir.path() / "stdout.bin"));
  ScopedCurrentDirectory current(planted.path());

  // The system's own search takes the planted copy: the test would see it.
  if (!EXPECT_TRUE(run_bare_powershell_with_the_systems_search())) return;
  EXPECT_EQ(std::filesystem::path(read_file(where)), planted.path() / "powershell.exe");
  std::filesystem::remove(where);

  const Result<std::string> reply = list_printers_reply_json();
  if (!check(reply.ok(), "the query runs", __FILE__, __LINE__, reply ? "" : reply.error().text)) {
    return;
  }
  EXPECT_EQ(*reply, std::string(R"([{"name":"A","default":true}])"));
  EXPECT_EQ(std::filesystem::path(read_file(where)), fake_path_dir() / "powershell.exe");
}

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
