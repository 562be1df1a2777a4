#pragma once
// Errors are values: a fallible call returns Result<T>, either its value or an
// Error carrying the text that callers pass on (often unchanged to a page).

#include <string>
#include <utility>
#include <variant>

namespace lumivane {

struct Error {
  std::string text;
};

inline Error make_error(std::string text) {
  return Error{std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(v_); }
  Error&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  Error&& take_error() { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

inline Result<void> success() {
  return {};
}

}  // namespace lumivane

// Early return on failure, for a function that itself returns a Result (not a
// coroutine: it returns, never co_returns).
//
// LUMIVANE_TRY(var, expr) evaluates `expr` (a Result<T>, T not void) and
// returns its error when it failed; otherwise `var` names its value (a
// reference into a result that lives to the end of the enclosing block).
// LUMIVANE_TRY_VOID(expr) does the same for a Result<void>.
#define LUMIVANE_TRY(var, expr)                                    \
  auto lumivane_try_##var = (expr);                                \
  if (!lumivane_try_##var) return lumivane_try_##var.take_error(); \
  auto& var = *lumivane_try_##var

#define LUMIVANE_TRY_VOID(expr)                                    \
  do {                                                             \
    if (auto lumivane_try_result = (expr); !lumivane_try_result) { \
      return lumivane_try_result.take_error();                     \
    }                                                              \
  } while (false)

namespace lumivane {}  // namespace lumivane
