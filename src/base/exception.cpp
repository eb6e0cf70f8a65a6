/*
 * Holds the shared ThrowError instance for library codes and a separate last failure for each
 * thread.
 */
#include "base/exception.h"

namespace QUOR::Impl {

template void ThrowError(QUORError code, SourceLocation where);

void ThrowQUORError(QUORError code, SourceLocation where) { ThrowError(code, where); }

Failure& LastCaughtFailure() noexcept {
  thread_local Failure last;
  return last;
}

}  // namespace QUOR::Impl
