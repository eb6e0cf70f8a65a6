#pragma once

#include <exception>

#include "quor/errors.h"

namespace QUOR::Impl {

// The one way the library fails. The exports catch it and return its code.
class Exception : public std::exception {
 public:
  explicit Exception(QUORError code) : code_(code) {}
  QUORError Code() const { return code_; }

 private:
  QUORError code_;
};

[[noreturn, gnu::cold]] void ThrowQUORError(QUORError code);

inline void Require(bool condition, QUORError otherwise) {
  if (!condition) ThrowQUORError(otherwise);
}

inline void ThrowIfError(QUORError code) { Require(code == eQUORErrorNone, code); }

// Runs `body` and answers with the code of what it threw, for places that no exception may leave:
// exports, tasks, and callbacks under a C library.
template <class Body>
QUORError CatchError(Body&& body) noexcept {
  try {
    body();
    return eQUORErrorNone;
  } catch (const Exception& failure) {
    return failure.Code();
  } catch (...) {
    return eQUORErrorFailed;
  }
}

// Carries a failure across a C library: a callback runs its body through Attempt and reports a
// false answer in the library's own way; the adapter calls Rethrow once the library has returned.
class DeferredError {
 public:
  template <class Body>
  bool Attempt(Body&& body) noexcept {
    const QUORError code = CatchError(body);
    if (code_ == eQUORErrorNone) code_ = code;
    return code == eQUORErrorNone;
  }

  // Throws the first failure since the last call, if there was one.
  void Rethrow() {
    const QUORError code = code_;
    code_ = eQUORErrorNone;
    ThrowIfError(code);
  }

 private:
  QUORError code_ = eQUORErrorNone;
};

}  // namespace QUOR::Impl
