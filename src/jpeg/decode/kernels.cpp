#include "jpeg/decode/kernel_table.h"
#include "platform/processor.h"

namespace GXJPEG::Impl {

const Kernels& GetKernels() {
  return QUOR::Impl::UseAvx2() ? kAvx2Kernels : kKernelsFor<QUOR::Impl::Sse2>;
}

}  // namespace GXJPEG::Impl
