// A stand-in for powershell.exe, in a folder that the Windows test program puts
// first on its PATH. What it does is set by the environment it inherits:
//   LUMIVANE_FAKE_PS_STDOUT  a file whose bytes it copies to standard output
//   LUMIVANE_FAKE_PS_STDERR  a text it writes to standard error
//   LUMIVANE_FAKE_PS_FLOOD   a byte count: that many bytes to standard error,
//                            then as many to standard output
//   LUMIVANE_FAKE_PS_EXIT    its exit status (decimal)
//   LUMIVANE_FAKE_PS_RECORD  a file where it records what it met: whether it
//                            has a console window, what standard input gave,
//                            and its arguments, one a line
//   LUMIVANE_FAKE_PS_WHERE   a file where it writes the path of its own
//                            executable, so a test sees which copy ran

#include <windows.h>

#include <cstdlib>
#include <string>

#include "fake_program.hpp"

namespace {

using lumivane::wintest::utf8;
using lumivane::wintest::variable;

void write_all(HANDLE out, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

std::string read_whole_file(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string standard_input_state() {
  char byte = 0;
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr)) return "error";
  return got == 0 ? "eof" : "data";
}

void write_record(const std::wstring& path, int argc, wchar_t** argv) {
  std::string record = "console-window=";
  record += GetConsoleWindow() == nullptr ? "none" : "present";
  record += "\nstdin=" + standard_input_state() + "\n";
  for (int i = 1; i < argc; ++i) record += utf8(argv[i]) + "\n";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, record);
  CloseHandle(file);
}

void write_own_path(const std::wstring& path) {
  wchar_t own[32768];
  const DWORD length = GetModuleFileNameW(nullptr, own, 32768);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, utf8(std::wstring(own, length)));
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (const std::wstring where = variable(L"LUMIVANE_FAKE_PS_WHERE"); !where.empty()) {
    write_own_path(where);
  }
  if (const std::wstring record = variable(L"LUMIVANE_FAKE_PS_RECORD"); !record.empty()) {
    write_record(record, argc, argv);
  }
  if (const std::wstring flood = variable(L"LUMIVANE_FAKE_PS_FLOOD"); !flood.empty()) {
    const std::string bytes(std::wcstoul(flood.c_str(), nullptr, 10), 'x');
    write_all(GetStdHandle(STD_ERROR_HANDLE), bytes);
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }
  if (const std::wstring path = variable(L"LUMIVANE_FAKE_PS_STDOUT"); !path.empty()) {
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), read_whole_file(path));
  }
  if (const std::wstring text = variable(L"LUMIVANE_FAKE_PS_STDERR"); !text.empty()) {
    write_all(GetStdHandle(STD_ERROR_HANDLE), utf8(text));
  }
  const std::wstring status = variable(L"LUMIVANE_FAKE_PS_EXIT");
  return status.empty() ? 0 : static_cast<int>(std::wcstol(status.c_str(), nullptr, 10));
}
