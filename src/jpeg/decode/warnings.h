#pragma once

#include <mutex>

#include "jpeg/decode/records.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

// Decides whether decoding goes on past damage. Any thread may ask.
class Warnings {
 public:
  Warnings(bool strict, const GXJPEGWarningCallback* callback)
      : strict_(strict), callback_(callback ? *callback : GXJPEGWarningCallback{}) {}

  bool ReportWarning(GXJPEGError code) {
    if (strict_) return false;
    if (callback_.onWarning == nullptr) return true;
    const std::lock_guard lock(mutex_);
    return callback_.onWarning(callback_.context, code, this);
  }

  // Data that ends early goes on only where the caller takes what there is.
  void TolerateCut() {
    Require(ReportWarning(eGXJPEGErrorUnexpectedEndOfData), eGXJPEGErrorUnexpectedEndOfData);
  }

 private:
  bool strict_;
  GXJPEGWarningCallback callback_;
  std::mutex mutex_;
};

}  // namespace GXJPEG::Impl::inline Decoding
