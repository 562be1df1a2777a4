// Named threads: a started thread bears its name, and the main thread's
// naming leaves the process's name as it is.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "os/thread.hpp"

namespace lumivane::os {
namespace {

std::string read_name(const std::string& path) {
  std::ifstream in(path);
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(OsThread, StartedThreadBearsItsNameAndHasEndedOnReturn) {
  std::string seen;
  auto ran = run_on_thread_and_wait(8 * 1024 * 1024, "app-context",
                                    [&] { seen = read_name("/proc/thread-self/comm"); });
  ASSERT_TRUE(ran) << ran.error().text;
  EXPECT_EQ(seen, "app-context");
}

TEST(OsThread, NamingTheMainThreadKeepsTheProcessName) {
  const std::string before = read_name("/proc/self/comm");
  ASSERT_FALSE(before.empty());
  name_main_thread("main");
  EXPECT_EQ(read_name("/proc/self/comm"), before);
}

}  // namespace
}  // namespace lumivane::os
