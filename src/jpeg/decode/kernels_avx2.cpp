/*
 * Instantiates the shared kernel templates for AVX2 into one constant table.
 */
#include "jpeg/decode/make_kernels.h"

namespace GXJPEG::Impl::inline Decoding {

constinit const Kernels kAvx2Kernels = MakeKernels<QUOR::Impl::Avx2>();

}  // namespace GXJPEG::Impl::inline Decoding
