#include "jpeg/exception.h"

namespace GXJPEG::Impl {

void ThrowGXJPEGError(GXJPEGError code, QUOR::Impl::SourceLocation where) {
  throw Exception(code, where);
}

}  // namespace GXJPEG::Impl
