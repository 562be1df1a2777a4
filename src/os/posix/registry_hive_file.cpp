// The current user's registry on Linux: a registry export file at
// $XDG_CONFIG_HOME/lumivane/user.reg (~/.config/lumivane/user.reg when
// XDG_CONFIG_HOME is unset or not absolute), read afresh by every open.
// A missing, unreadable or malformed file is an empty hive: every key is
// missing. Key paths and value names compare case-insensitively for ASCII
// letters; only keys under HKEY_CURRENT_USER can be opened.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/posix/registry_export_file.hpp"
#include "os/registry.hpp"

namespace lumivane::os {

// The values of the opened key, taken from the file as it was when the key was opened; later edits
// to the file do not reach a key that is already open.
struct RegKey {
  std::vector<RegistryValue> values;
};

namespace {

// Larger files are not a user's registry export; they are not read.
constexpr std::size_t kMaxHiveFileSize = 16 * 1024 * 1024;

// XDG_CONFIG_HOME wins, then HOME, each only when it starts with '/'. With neither, there is no
// hive file, and every open reports the key missing.
std::optional<std::filesystem::path> hive_file_path() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') {
    return std::filesystem::path(config_home) / "lumivane" / "user.reg";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".config" / "lumivane" / "user.reg";
  }
  return std::nullopt;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the whole file in 16 KiB chunks and repeats a read that a signal interrupts. An open or
// read error gives nullopt, as does a file that grows past kMaxHiveFileSize while it is read.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of any program this process execs. The FileDescriptor
  // closes it on every return below.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  while (true) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return bytes;
    // The size is checked before the bytes are appended, so the buffer never grows past the limit.
    // A file of exactly 16 MiB is still accepted.
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxHiveFileSize) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

// A null pointer reads as the empty text. As a value name, that selects the default value; as a
// subkey, it opens HKEY_CURRENT_USER itself.
std::u16string_view text_of(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

// `access` is ignored. A missing path, an unreadable or malformed file and an absent key all
// report kErrorFileNotFound. *key is nulled first, so on any failure the caller holds null rather
// than an old handle.
RegStatus reg_open_current_user_key(const char16_t* subkey, std::uint32_t /*access*/,
                                    RegKey** key) {
  if (key == nullptr) return kErrorInvalidParameter;
  *key = nullptr;
  const auto path = hive_file_path();
  if (!path) return kErrorFileNotFound;
  const auto bytes = read_file(*path);
  if (!bytes) return kErrorFileNotFound;
  const auto hive = parse_registry_export(*bytes);
  if (!hive) return kErrorFileNotFound;

  // Example: subkey u"Software\\Lumivane" is looked up as
  // u"HKEY_CURRENT_USER\\Software\\Lumivane".
  std::u16string full_path = u"HKEY_CURRENT_USER";
  if (const std::u16string_view relative = text_of(subkey); !relative.empty()) {
    if (relative.front() == u'\\') return kErrorFileNotFound;  // must be relative
    full_path += u'\\';
    full_path += relative;
  }
  auto values = hive->find_key(full_path);
  if (!values) return kErrorFileNotFound;
  *key = new RegKey{std::move(*values)};
  return kErrorSuccess;
}

// The first value whose name matches, ignoring ASCII case, is the one reported. Example: a 10-byte
// value with *size 8 gives kErrorMoreData, sets *size to 10 and copies nothing.
RegStatus reg_query_value(RegKey* key, const char16_t* value_name, std::uint32_t* type,
                          std::uint8_t* data, std::uint32_t* size) {
  if (key == nullptr) return kErrorInvalidHandle;
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  const std::u16string_view name = text_of(value_name);
  const auto found = std::find_if(key->values.begin(), key->values.end(), [&](const auto& v) {
    return registry_names_equal(v.name, name);
  });
  if (found == key->values.end()) return kErrorFileNotFound;

  const auto needed = static_cast<std::uint32_t>(found->data.size());
  if (type != nullptr) *type = found->type;
  // With no buffer, this only reports the type and the length needed; `size` may then be null as
  // well.
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return kErrorSuccess;
  }
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  std::copy(found->data.begin(), found->data.end(), data);
  *size = needed;
  return kErrorSuccess;
}

// The handle is freed, so the caller must not use it again.
RegStatus reg_close_key(RegKey* key) {
  if (key == nullptr) return kErrorInvalidHandle;
  delete key;
  return kErrorSuccess;
}

}  // namespace lumivane::os
