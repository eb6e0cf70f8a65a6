#pragma once

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "base/exception.h"
#include "jpeg/records.h"

namespace GXJPEG::Impl {

// The engine's failure. Like the library's, it keeps the check that raised it, for tests alone.
class Exception : public std::exception {
 public:
  explicit Exception(GXJPEGError code,
                     QUOR::Impl::SourceLocation where = QUOR::Impl::SourceLocation::current())
      : code_(code), where_(where) {}
  GXJPEGError Code() const { return code_; }
  const QUOR::Impl::SourceLocation& Where() const { return where_; }
  const char* what() const noexcept override { return "error"; }

 private:
  GXJPEGError code_;
  QUOR::Impl::SourceLocation where_;
};

[[noreturn, gnu::cold]] void ThrowGXJPEGError(
    GXJPEGError code, QUOR::Impl::SourceLocation where = QUOR::Impl::SourceLocation::current());

inline void Require(bool condition, GXJPEGError otherwise,
                    QUOR::Impl::SourceLocation where = QUOR::Impl::SourceLocation::current()) {
  if (!condition) ThrowGXJPEGError(otherwise, where);
}

// The body of an entry point or a task: answers the engine's own exception with its code and any
// other with `foreign`.
template <class Body>
GXJPEGError Guard(GXJPEGError foreign, Body&& body) noexcept {
  try {
    body();
    return eGXJPEGErrorNone;
  } catch (const Exception& failure) {
    return failure.Code();
  } catch (...) {
    return foreign;
  }
}

// An entry point, whose required pointers are checked first.
template <class Body>
GXJPEGError Call(std::initializer_list<const void*> required, Body&& body,
                 GXJPEGError foreign = eGXJPEGErrorUnexpected) noexcept {
  if (std::ranges::count(required, nullptr) != 0) return eGXJPEGErrorInvalidArgument;
  return Guard(foreign, body);
}

// One that creates a coder or codes a whole image, where any foreign failure counts as memory's.
template <class Body>
GXJPEGError CallAllocating(std::initializer_list<const void*> required, Body&& body) noexcept {
  return Call(required, body, eGXJPEGErrorInsufficientMemory);
}

}  // namespace GXJPEG::Impl
