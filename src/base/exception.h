#pragma once

#include <exception>
#include <source_location>

#include "quor/errors.h"

namespace QUOR::Impl {

// The one way the library fails. The exports catch it and return its code. It also keeps the check
// that raised it, which is never printed or exported: tests ask for it to tell one refusal from
// another that gives the same code.
class Exception : public std::exception {
 public:
  explicit Exception(QUORError code, std::source_location where = std::source_location::current())
      : code_(code), where_(where) {}
  QUORError Code() const { return code_; }
  const std::source_location& Where() const { return where_; }

 private:
  QUORError code_;
  std::source_location where_;
};

[[noreturn, gnu::cold]] void ThrowQUORError(
    QUORError code, std::source_location where = std::source_location::current());

inline void Require(bool condition, QUORError otherwise,
                    std::source_location where = std::source_location::current()) {
  if (!condition) ThrowQUORError(otherwise, where);
}

inline void ThrowIfError(QUORError code,
                         std::source_location where = std::source_location::current()) {
  Require(code == eQUORErrorNone, code, where);
}

// A failure kept to be reported later, with the check that raised it.
struct Failure {
  QUORError code = eQUORErrorNone;
  std::source_location where;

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
    return LastCaughtFailure() = {eQUORErrorFailed, std::source_location::current()};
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
