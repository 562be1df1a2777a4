#pragma once
// A small test harness for the Windows test program (GoogleTest is not built
// for mingw-w64 here). Each WIN_TEST runs in registration order; a failed
// check prints where and why and marks its test failed; the run ends with the
// line "N passed, M failed".

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace lumivane::wintest {

using TestFunction = void (*)();

struct TestRegistration {
  TestRegistration(const char* name, TestFunction function);
};

// Records a failed check of the running test; gives `ok` back.
bool check(bool ok, std::string_view expression, const char* file, int line,
           const std::string& detail = {});

template <class T>
std::string printable(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string out = "\"";
    for (char c : std::string_view(value)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
        out += escaped;
      } else {
        out += c;
      }
    }
    return out + "\"";
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}

template <class A, class B>
bool check_equal(const A& actual, const B& expected, std::string_view expression, const char* file,
                 int line) {
  const bool ok = actual == expected;
  return check(ok, expression, file, line,
               ok ? std::string()
                  : "  actual:   " + printable(actual) + "\n  expected: " + printable(expected));
}

// Runs every registered test and prints the closing line; 0 when all passed.
int run_all_tests();

}  // namespace lumivane::wintest

#define WIN_TEST(name)                                                                    \
  static void name();                                                                     \
  static const ::lumivane::wintest::TestRegistration name##_registration(#name, &(name)); \
  static void name()

#define EXPECT_TRUE(condition) \
  ::lumivane::wintest::check(static_cast<bool>(condition), #condition, __FILE__, __LINE__)
#define EXPECT_EQ(actual, expected)                                                          \
  ::lumivane::wintest::check_equal((actual), (expected), #actual " == " #expected, __FILE__, \
                                   __LINE__)
