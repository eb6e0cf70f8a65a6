#pragma once

#include <cstdint>
#include <exception>
#include <version>

#include "quor/errors.h"

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace QUOR::Impl {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// The same for a standard library that a compiler cannot serve with it (clang before 15 with
// libstdc++, as the linter runs): the builtins stand in the caller's place as default arguments.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          uint_least32_t line = __builtin_LINE()) noexcept {
    SourceLocation here;
    here.file_ = file;
    here.function_ = function;
    here.line_ = line;
    return here;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
};
#endif

// A failure with a code of the library's, or of the JPEG engine's, which has codes of its own. It
// also keeps the check that raised it, which is never printed or exported: tests ask for it to tell
// one refusal from another that gives the same code.
template <class ErrorCode>
class BasicException : public std::exception {
 public:
  explicit BasicException(ErrorCode code, SourceLocation where = SourceLocation::current())
      : code_(code), where_(where) {}
  ErrorCode Code() const { return code_; }
  const SourceLocation& Where() const { return where_; }

 private:
  ErrorCode code_;
  SourceLocation where_;
};

// The one way the library fails. The exports catch it and return its code.
using Exception = BasicException<QUORError>;

// Out of the way of the code that checks. Each kind of code has its instance in a file of its own,
// so that code compiled for AVX2 makes none that others might share.
template <class ErrorCode>
[[noreturn, gnu::cold, gnu::noinline]] void ThrowError(ErrorCode code, SourceLocation where) {
  throw BasicException<ErrorCode>(code, where);
}
extern template void ThrowError(QUORError code, SourceLocation where);

[[noreturn, gnu::cold]] void ThrowQUORError(QUORError code,
                                            SourceLocation where = SourceLocation::current());

inline void Require(bool condition, QUORError otherwise,
                    SourceLocation where = SourceLocation::current()) {
  if (!condition) ThrowQUORError(otherwise, where);
}

inline void ThrowIfError(QUORError code, SourceLocation where = SourceLocation::current()) {
  Require(code == eQUORErrorNone, code, where);
}

// A failure kept to be reported later, with the check that raised it.
struct Failure {
  QUORError code = eQUORErrorNone;
  SourceLocation where;

  explicit operator bool() const { return code != eQUORErrorNone; }
  // Throws the kept failure, if there is one, as though from its own check.
  void Rethrow() const {
    if (code != eQUORErrorNone) ThrowQUORError(code, where);
  }
};

// Where the last failure that CatchFailure answered on this thread came from. The library only
// writes it; tests read it through their support code.
Failure& LastCaughtFailure() noexcept;

// Runs `body` and answers with what it threw, for places that no exception may leave: exports,
// tasks, and callbacks under a C library. A foreign exception is a plain failure.
template <class Body>
Failure CatchFailure(Body&& body) noexcept {
  try {
    body();
    return {};
  } catch (const Exception& failure) {
    return LastCaughtFailure() = {failure.Code(), failure.Where()};
  } catch (...) {
    return LastCaughtFailure() = {eQUORErrorFailed, SourceLocation::current()};
  }
}

template <class Body>
QUORError CatchError(Body&& body) noexcept {
  return CatchFailure(body).code;
}

// Carries a failure across a C library: a callback runs its body through Attempt and reports a
// false answer in the library's own way; the adapter calls Rethrow once the library has returned.
class DeferredError {
 public:
  template <class Body>
  bool Attempt(Body&& body) noexcept {
    const Failure failure = CatchFailure(body);
    if (!first_) first_ = failure;
    return !failure;
  }

  // Throws the first failure since the last call, if there was one.
  void Rethrow() {
    const Failure failure = first_;
    first_ = {};
    failure.Rethrow();
  }

 private:
  Failure first_;
};

}  // namespace QUOR::Impl
