#include "os/spawn_detached.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "os/error_text.hpp"

namespace lumivane::os {
namespace {

// The program's path as execvp would find it, looked up before forking so that
// the child only makes async-signal-safe calls.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return make_error("no program to start");
  std::string program = find_program(argv[0]);
  if (program.empty()) return make_error(os_error_text(ENOENT));
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // Fork twice: the program runs in a session of its own as a grandchild, and
  // the short-lived child is reaped here, so nothing is left to wait for.
  pid_t child = fork();
  if (child < 0) return make_error(last_os_error_text());
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, 0);
      execv(program.c_str(), args.data());
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return success();
}

}  // namespace lumivane::os
