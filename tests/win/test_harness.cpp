/*
 * Tests register themselves in a function-local vector during static initialisation, and
 * run_all_tests walks that vector in order. check counts failures in a file-wide counter that
 * run_all_tests resets before each test. A test therefore passes when none of its checks failed,
 * and a std::exception that escapes the test counts as one more failure.
 */
#include "test_harness.hpp"

#include <cstdio>
#include <exception>
#include <vector>

namespace lumivane::wintest {

namespace {

struct Test {
  const char* name;
  TestFunction function;
};

// A function-local static, so the vector exists before any registration object in another file
// appends to it.
std::vector<Test>& registry() {
  static std::vector<Test> tests;
  return tests;
}

int failed_checks = 0;

}  // namespace

TestRegistration::TestRegistration(const char* name, TestFunction function) {
  registry().push_back({name, function});
}

bool check(bool ok, std::string_view expression, const char* file, int line,
           const std::string& detail) {
  if (ok) return true;
  ++failed_checks;
  std::printf("%s:%d: check failed: %.*s\n%s%s", file, line, static_cast<int>(expression.size()),
              expression.data(), detail.c_str(), detail.empty() ? "" : "\n");
  std::fflush(stdout);
  return false;
}

int run_all_tests() {
  int passed = 0;
  int failed = 0;
  for (const Test& test : registry()) {
    std::printf("[ RUN      ] %s\n", test.name);
    std::fflush(stdout);
    failed_checks = 0;
    try {
      test.function();
    } catch (const std::exception& e) {
      check(false, "no exception", __FILE__, __LINE__, std::string("  threw: ") + e.what());
    }
    const bool ok = failed_checks == 0;
    std::printf("[ %s ] %s\n", ok ? "     OK" : "FAILED ", test.name);
    std::fflush(stdout);
    (ok ? passed : failed) += 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

}  // namespace lumivane::wintest
