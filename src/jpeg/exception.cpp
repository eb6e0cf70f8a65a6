#include "jpeg/exception.h"

namespace GXJPEG::Impl {

void ThrowGXJPEGError(GXJPEGError code) { throw Exception(code); }

}  // namespace GXJPEG::Impl
