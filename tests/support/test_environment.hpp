#pragma once
// Environment variables and private folders for tests, the same on POSIX and
// Windows: a variable set here is seen by the os layer on either system
// (Windows: through the process environment that GetTempPathW and friends read).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane::testing {

// The variable the os layer's temporary folder comes from.
#ifdef _WIN32
inline constexpr char kTempDirVariable[] = "TMP";
#else
inline constexpr char kTempDirVariable[] = "TMPDIR";
#endif

std::optional<std::string> get_env(const char* name);
// Sets `name` to `value`, or removes it when `value` is empty.
void set_env(const char* name, const std::optional<std::string>& value);

// Sets a variable for the life of this object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : name_(name), saved_(get_env(name)) {
    set_env(name_, value);
  }
  ~ScopedEnv() { set_env(name_, saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A new, empty folder "<prefix>-<random>" under the system's temporary folder,
// or an empty path when none could be made.
std::filesystem::path make_temp_folder(std::string_view prefix);

// Whether this Windows program runs under Wine (never on POSIX).
bool running_under_wine();

}  // namespace lumivane::testing
