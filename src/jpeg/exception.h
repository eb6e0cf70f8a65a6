#pragma once

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "base/exception.h"
#include "jpeg/records.h"

namespace GXJPEG::Impl {

// The engine's failure, which keeps the check that raised it as the library's does.
using Exception = QUOR::Impl::BasicException<GXJPEGError>;

}  // namespace GXJPEG::Impl

extern template void QUOR::Impl::ThrowError(GXJPEGError code, QUOR::Impl::SourceLocation where);

namespace GXJPEG::Impl {

[[noreturn]] inline void ThrowGXJPEGError(
    GXJPEGError code, QUOR::Impl::SourceLocation where = QUOR::Impl::SourceLocation::current()) {
  QUOR::Impl::ThrowError(code, where);
}

inline void Require(bool condition, GXJPEGError otherwise,
                    QUOR::Impl::SourceLocation where = QUOR::Impl::SourceLocation::current()) {
  if (!condition) QUOR::Impl::ThrowError(otherwise, where);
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
