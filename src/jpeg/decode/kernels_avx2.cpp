#include "jpeg/decode/kernel_table.h"

namespace GXJPEG::Impl {

constinit const Kernels kAvx2Kernels = kKernelsFor<QUOR::Impl::Avx2>;

}  // namespace GXJPEG::Impl
