#include "base/exception.h"

namespace QUOR::Impl {

void ThrowQUORError(QUORError code, SourceLocation where) { throw Exception(code, where); }

Failure& LastCaughtFailure() noexcept {
  thread_local Failure last;
  return last;
}

}  // namespace QUOR::Impl
