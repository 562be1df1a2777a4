#include "os/spawn_detached.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "os/error_text.hpp"

extern char** environ;

namespace lumivane::os {
namespace {

// The program's path as execvp would find it, looked up before forking so that
// the children only make async-signal-safe calls.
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

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(int i) {
    if (fds_[i] >= 0) ::close(fds_[i]);
    fds_[i] = -1;
  }
  int fds_[2] = {-1, -1};
};

// The grandchild: only async-signal-safe calls from here to execve.
[[noreturn]] void exec_program(const char* path, char* const* argv, int report_fd) {
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, nullptr);
  // Nothing of ours but the standard streams reaches the program.
  close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, environ);
  const int code = errno;
  (void)!write(report_fd, &code, sizeof code);
  _exit(127);
}

}  // namespace

Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return make_error("no program to start");
  // Everything the children need is made before forking.
  const std::string path = find_program(argv[0]);
  if (path.empty()) return make_error(os_error_text(ENOENT));
  std::vector<std::string> strings = argv;
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);

  // The grandchild writes its exec error here; a successful exec closes the
  // pipe (close-on-exec) without writing.
  Pipe report;
  if (!report.ok()) return make_error(last_os_error_text());

  // Fork twice: the program runs in a session of its own as a grandchild, and
  // the short-lived child is reaped here, so nothing is left to wait for.
  const pid_t child = ::fork();
  if (child < 0) return make_error(last_os_error_text());
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) exec_program(path.c_str(), pointers.data(), report.write_end());
    if (grandchild < 0) {
      const int code = errno;
      (void)!::write(report.write_end(), &code, sizeof code);
    }
    _exit(0);
  }

  report.close_write();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t n = 0;
  while ((n = ::read(report.read_end(), &code, sizeof code)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof code)) return make_error(os_error_text(code));
  return success();
}

}  // namespace lumivane::os
