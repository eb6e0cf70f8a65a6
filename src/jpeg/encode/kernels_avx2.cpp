/*
 * Defines the AVX2 set of kernels as a compile-time constant.
 */
#include "jpeg/encode/make_kernels.h"

namespace GXJPEG::Impl::inline Encoding {

constinit const Kernels kAvx2Kernels = MakeKernels<QUOR::Impl::Avx2>();

}  // namespace GXJPEG::Impl::inline Encoding
