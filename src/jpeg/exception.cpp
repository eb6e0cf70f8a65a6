#include "jpeg/exception.h"

namespace GXJPEG::Impl {

void ThrowGXJPEGError(GXJPEGError code, std::source_location where) {
  throw Exception(code, where);
}

}  // namespace GXJPEG::Impl
