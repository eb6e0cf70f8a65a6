#pragma once

#include <exception>

#include "jpeg/records.h"

namespace GXJPEG::Impl {

class Exception : public std::exception {
 public:
  explicit Exception(GXJPEGError code) : code_(code) {}
  GXJPEGError Code() const { return code_; }
  const char* what() const noexcept override { return "error"; }

 private:
  GXJPEGError code_;
};

[[noreturn, gnu::cold]] void ThrowGXJPEGError(GXJPEGError code);

inline void Require(bool condition, GXJPEGError otherwise) {
  if (!condition) ThrowGXJPEGError(otherwise);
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

}  // namespace GXJPEG::Impl
