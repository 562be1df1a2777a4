// The self-updater's install step on Windows: the verified bytes go to a fresh
// file with the installer's extension, started through the Windows shell in
// each install mode with the program's arguments passed on. The fake
// installer (its bytes are the download) and the fake msiexec.exe beside this
// program record how they were started.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/win32/wide_text.hpp"
#include "services/updater/install_step.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

namespace fs = std::filesystem;
using services::InstallMode;

// How long a started installer may take to write its record.
constexpr DWORD kRecordWaitMilliseconds = 30'000;
// With the 30,000 ms limit, this interval makes at most 600 checks for the record file.
constexpr DWORD kPollMilliseconds = 50;

// The first two lines of the record the fake installer writes.
struct Record {
  std::string program;       // the path of the executable that ran
  std::string command_line;  // as the program got it
};

// Polls until the record file exists, then splits it at its first two newlines. Gives nullopt when
// time runs out or the file holds fewer than two. The file is read only once, with no retry, which
// relies on the fake installer renaming a finished side file into place. For "a.exe\nline\n",
// first is 5 and second is 10, so the program is "a.exe" and the command line is substr(6, 4),
// "line".
std::optional<Record> wait_for_record(const fs::path& path) {
  for (DWORD waited = 0; waited < kRecordWaitMilliseconds; waited += kPollMilliseconds) {
    if (fs::exists(path)) {
      const std::string text = read_file(path);
      const std::size_t first = text.find('\n');
      const std::size_t second = text.find('\n', first + 1);
      if (first == std::string::npos || second == std::string::npos) return std::nullopt;
      return Record{text.substr(0, first), text.substr(first + 1, second - first - 1)};
    }
    Sleep(kPollMilliseconds);
  }
  return std::nullopt;
}

// The files under `parent`, recursively.
std::vector<fs::path> files_under(const fs::path& parent) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(parent)) {
    if (entry.is_regular_file()) out.push_back(entry.path());
  }
  return out;
}

}  // namespace

// The last path segment of the URL decides .exe or .msi, case-insensitively and without its query
// or fragment, so "Setup.EXE?t=1" counts as an .exe. The .exe cases write the fake installer's own
// bytes so the started file really runs. The .msi cases write a text package that msiexec opens.
WIN_TEST(installer_starts_through_the_shell_in_each_mode) {
  const std::string installer = read_file(test_program_dir() / "fake-installer.exe");
  const std::string package = "not a real package, msiexec is a fake\r\n";
  const std::vector<std::string> with_arguments = {"--flag", "two words"};
  const std::vector<std::string> none;
  struct Case {
    std::string name;
    std::string url;
    InstallMode mode;
    // A reference: both vectors above outlive every case.
    const std::vector<std::string>& program_arguments;
    bool msi;
    std::vector<std::string> switches;  // after the program, or after "/i <package>"
    // The arguments join into one quoted value with their own quotes doubled, so "two words"
    // appears as ""two words"".
    std::string property;               // how an .msi gets the program's arguments
  };
  const std::vector<Case> cases = {
      {"NSIS passive",
       "https://r.example/d/Lumivane_5.4.0_x86-setup.exe",
       InstallMode::kPassive,
       with_arguments,
       false,
       {"/P", "/R", "/ARGS", "--flag", "two words"},
       ""},
      {"NSIS quiet",
       "https://r.example/d/Setup.EXE?t=1",
       InstallMode::kQuiet,
       none,
       false,
       {"/S", "/R"},
       ""},
      {"NSIS basicUi",
       "https://r.example/d/setup.exe#x",
       InstallMode::kBasicUi,
       with_arguments,
       false,
       {"/ARGS", "--flag", "two words"},
       ""},
      {"MSI passive",
       "https://r.example/d/Lumivane_5.4.0_x86_en-US.msi",
       InstallMode::kPassive,
       none,
       true,
       {"/passive"},
       ""},
      {"MSI quiet",
       "https://r.example/d/Lumivane.msi",
       InstallMode::kQuiet,
       with_arguments,
       true,
       {"/quiet"},
       R"( LAUNCHAPPARGS="--flag ""two words""")"},
      {"MSI basicUi",
       "https://r.example/d/Lumivane.msi",
       InstallMode::kBasicUi,
       none,
       true,
       {"/qb+"},
       ""},
  };
  for (const Case& c : cases) {
    // The record goes in a second scratch folder, so files_under(temp) sees only what
    // start_installer wrote.
    ScratchDir scratch;
    // A temporary folder with a blank in its path, as a user's often has.
    const fs::path temp = scratch.path() / "Temp Folder";
    fs::create_directory(temp);
    ScratchDir dir;
    const fs::path record_file = dir.path() / "record.txt";
    // Set in this process so the started installer inherits it and knows where to write.
    ScopedEnvironmentVariable recording("LUMIVANE_FAKE_INSTALLER_RECORD", utf8(record_file));
    const std::string& bytes = c.msi ? package : installer;
    // Counts calls of before_start; a successful start must make exactly one.
    int before_start = 0;
    const services::InstallerLaunch launch{
        .parent = temp,
        .download_url = c.url,
        .bytes = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
        .mode = c.mode,
        .program_arguments = c.program_arguments,
        .before_start = [&] { ++before_start; },
    };
    const Result<void> started = services::start_installer(launch);
    if (!check(started.ok(), c.name + " starts", __FILE__, __LINE__,
               started ? "" : "  " + started.error().text)) {
      // Without a start there is no file or record to check, so the rest of the case is skipped.
      continue;
    }
    check_equal(before_start, 1, c.name + ": the step before the start ran once", __FILE__,
                __LINE__);

    // The file stays for the installer: one file in a new folder of its own.
    const std::vector<fs::path> files = files_under(temp);
    if (!check_equal(files.size(), std::size_t{1}, c.name + ": one file written", __FILE__,
                     __LINE__)) {
      continue;
    }
    const fs::path& file = files[0];
    check_equal(file.parent_path().parent_path(), temp, c.name + ": in a folder of its own",
                __FILE__, __LINE__);
    // rfind with position 0 gives 0 only when the folder name begins with "lumivane-update-".
    check_equal(file.parent_path().filename().string().rfind("lumivane-update-", 0), std::size_t{0},
                c.name + ": folder name", __FILE__, __LINE__);
    check_equal(file.filename().string(),
                std::string(c.msi ? "lumivane-installer.msi" : "lumivane-installer.exe"),
                c.name + ": file name", __FILE__, __LINE__);
    check_equal(read_file(file), bytes, c.name + ": the download's bytes", __FILE__, __LINE__);

    const std::optional<Record> record = wait_for_record(record_file);
    if (!check(record.has_value(), c.name + ": the installer ran", __FILE__, __LINE__)) continue;
    // An .exe records the path it was written to. An .msi is run by the msiexec.exe in the test
    // program's folder, which records its own path.
    const fs::path program = c.msi ? test_program_dir() / "msiexec.exe" : file;
    check_equal(fs::path(record->program), program, c.name + ": the program started", __FILE__,
                __LINE__);
    std::vector<std::string> expected = c.switches;
    // msiexec gets "/i <package>" ahead of the mode switch, e.g. {"/i", file, "/quiet"}.
    if (c.msi) expected.insert(expected.begin(), {"/i", utf8(file)});
    std::vector<std::string> words = parse_command_line(record->command_line);
    // The first parsed word is the program; only the parameters are compared.
    if (!words.empty()) words.erase(words.begin());  // the program itself
    // The property is checked as raw text at the end of the command line, since its doubled quotes
    // do not survive splitting into words. The words are then cut to the expected count. For MSI
    // quiet, expected is {"/i", file, "/quiet"}, so everything after the third word is dropped.
    if (!c.property.empty()) {
      const bool ends_with_property = record->command_line.size() >= c.property.size() &&
                                      record->command_line.ends_with(c.property);
      check(ends_with_property, c.name + ": the program's arguments as a property", __FILE__,
            __LINE__, "  command line: " + record->command_line);
      words.resize(std::min(words.size(), expected.size()));
    }
    check_equal(joined(words), joined(expected), c.name + ": parameters", __FILE__, __LINE__);
  }
}

// A URL naming neither .exe nor .msi is refused before before_start runs. An .exe whose bytes are
// no program fails at the start, after before_start ran once. Either way the parent folder must be
// left empty.
WIN_TEST(installer_that_is_none_or_does_not_start_is_an_error) {
  const std::vector<std::string> none;
  struct Case {
    std::string name;
    std::string url;
    std::string bytes;
    // The error text must begin with this; after a failed start the system's reason follows, and
    // its wording varies.
    std::string error_start;
    int before_start;
  };
  const std::vector<Case> cases = {
      {"not an installer", "https://r.example/d/Lumivane.zip", "PK\x03\x04",
       "The download is not a Windows installer (.exe or .msi): https://r.example/d/Lumivane.zip",
       0},
      {"an .exe that is no program", "https://r.example/d/setup.exe", "this is no program\r\n",
       "Could not start the installer: ", 1},
  };
  for (const Case& c : cases) {
    ScratchDir parent;
    int before_start = 0;
    const services::InstallerLaunch launch{
        .parent = parent.path(),
        .download_url = c.url,
        .bytes = {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()},
        .mode = InstallMode::kPassive,
        .program_arguments = none,
        .before_start = [&] { ++before_start; },
    };
    const Result<void> started = services::start_installer(launch);
    if (!check(!started.ok(), c.name + " fails", __FILE__, __LINE__)) continue;
    check(started.error().text.starts_with(c.error_start), c.name + ": error text", __FILE__,
          __LINE__, "  " + started.error().text);
    check_equal(before_start, c.before_start, c.name + ": the step before the start", __FILE__,
                __LINE__);
    // Checked on the parent itself, so even an empty folder left by the failed step counts as left
    // behind.
    check(fs::is_empty(parent.path()), c.name + ": nothing is left behind", __FILE__, __LINE__);
  }
}

}  // namespace lumivane::wintest
