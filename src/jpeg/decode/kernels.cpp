/*
 * Builds the SSE2 table at compile time; each call of the selector asks which table applies.
 */
#include "jpeg/decode/make_kernels.h"
#include "platform/processor.h"

namespace GXJPEG::Impl::inline Decoding {

constinit const Kernels kSse2Kernels = MakeKernels<QUOR::Impl::Sse2>();

const Kernels& SelectKernels() { return QUOR::Impl::UseAvx2() ? kAvx2Kernels : kSse2Kernels; }

}  // namespace GXJPEG::Impl::inline Decoding
