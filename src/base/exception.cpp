#include "base/exception.h"

namespace QUOR::Impl {

void ThrowQUORError(QUORError code) { throw Exception(code); }

}  // namespace QUOR::Impl
