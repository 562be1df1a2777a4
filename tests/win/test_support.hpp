#pragma once
// Helpers of the Windows test program: where it lives, its environment, files,
// and the child modes in which it runs itself.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "os/win32/child_process.hpp"

namespace lumivane::wintest {

// The test program's own file and folder.
std::filesystem::path test_program_path();
std::filesystem::path test_program_dir();
// The folder of the fake powershell.exe; the program puts it first on its PATH.
std::filesystem::path fake_path_dir();
void put_fake_path_dir_first_on_path();

// A path as UTF-8 text.
std::string utf8(const std::filesystem::path& path);

// Sets an environment variable of this process (the children inherit it) for
// the life of the object, then removes it.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, std::string_view value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
};

// Makes `dir` the current folder for the life of the object, then goes back.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& dir);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Runs a program with no creation flags.
Result<os::win32::ChildOutput> run_program(std::string_view program,
                                           std::initializer_list<std::string> arguments);

// The words of a command line, as the system's own parser reads them.
std::vector<std::string> parse_command_line(const std::string& line);

// Words as one text, each in brackets, so that a comparison shows where
// words begin and end.
std::string joined(const std::vector<std::string>& words);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The contents of `path` once it exists (a stand-in program writes it whole,
// by renaming), looking every 50 ms; nullopt when it still does not after
// `limit_ms`.
std::optional<std::string> wait_for_file(const std::filesystem::path& path, unsigned long limit_ms);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumivane::wintest
