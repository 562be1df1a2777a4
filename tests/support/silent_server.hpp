#pragma once
// A local socket that accepts every connection and never answers: a print
// service that has hung (connections stay open until the server goes), or,
// with `hang_up`, one that closes each connection at once.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace lumivane::testing {

class SilentServer {
 public:
  // Listens on a socket in a new temporary folder.
  explicit SilentServer(bool hang_up = false);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // The socket's path (for CUPS_SERVER), empty when it could not be made.
  const std::string& path() const { return path_; }
  // Connections accepted so far.
  int accepted() const { return accepted_; }

 private:
  void serve();

  bool hang_up_;
  std::filesystem::path dir_;
  std::string path_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::vector<int> connections_;
  std::thread thread_;
};

}  // namespace lumivane::testing
