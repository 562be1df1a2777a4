/*
 * Helpers the Windows tests share: finding the test program, converting paths to UTF-8, parsing
 * command lines, running children, reading, writing and polling files, and objects that set an
 * environment variable, switch the current folder or make a uniquely named scratch folder, each
 * undone in its destructor.
 */
#include "test_support.hpp"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

#include "os/process_id.hpp"
#include "os/temp_dir.hpp"
#include "os/win32/wide_text.hpp"

namespace lumivane::wintest {

std::filesystem::path test_program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // GetModuleFileNameW returns the buffer size when it truncates, so a smaller length means the
    // whole path fit. Otherwise the buffer doubles, for example from 260 to 520, and the call is
    // tried again.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += "[" + word + "]";
  return out;
}

std::vector<std::string> parse_command_line(const std::string& line) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(os::win32::to_wide(line).c_str(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(os::win32::to_utf8(words[i]));
  // The parser returns its array as one block, so a single LocalFree releases every word.
  LocalFree(words);
  return out;
}

std::filesystem::path test_program_dir() {
  return test_program_path().parent_path();
}

std::filesystem::path fake_path_dir() {
  return test_program_dir() / "path";
}

void put_fake_path_dir_first_on_path() {
  // The sizing call returns the length including the NUL, and the filling call returns it without
  // the NUL, so the resize drops the terminator. When PATH is unset, size is 0 and PATH becomes
  // the fake folder followed by ";".
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  if (size > 0) path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  SetEnvironmentVariableW(L"PATH", (fake_path_dir().wstring() + L";" + path).c_str());
}

std::string utf8(const std::filesystem::path& path) {
  return os::win32::to_utf8(path.wstring());
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, std::string_view value)
    : name_(std::move(name)) {
  SetEnvironmentVariableW(os::win32::to_wide(name_).c_str(), os::win32::to_wide(value).c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  // A null value deletes the variable rather than restoring what it held before, so a variable
  // that already existed is removed.
  SetEnvironmentVariableW(os::win32::to_wide(name_).c_str(), nullptr);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when the previous folder is gone.
  std::filesystem::current_path(previous_, ignored);
}

Result<os::win32::ChildOutput> run_program(std::string_view program,
                                           std::initializer_list<std::string> arguments) {
  const std::vector<std::string> list(arguments);
  return os::win32::run_child_process(program, list, 0);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> wait_for_file(const std::filesystem::path& path,
                                         unsigned long limit_ms) {
  constexpr DWORD kPollMilliseconds = 50;
  // The file is checked before the limit is tested, so one more look happens at or past the limit.
  // With limit 120, looks happen at 0, 50, 100 and 150 ms of waiting, and nullopt comes after the
  // last one.
  for (DWORD waited = 0;; waited += kPollMilliseconds) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) return read_file(path);
    if (waited >= limit_ms) return std::nullopt;
    Sleep(kPollMilliseconds);
  }
}

ScratchDir::ScratchDir() {
  // The process id keeps concurrent runs apart, and the counter keeps several scratch folders
  // within one run apart.
  static std::atomic<int> counter{0};
  path_ = os::temp_dir() / ("lumivane-win-test-" + std::to_string(os::current_process_id()) + "-" +
                            std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Errors are ignored so that a file still held open cannot make the destructor throw.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace lumivane::wintest
