/*
 * Collects the static functions of several kernel templates, instantiated for one vector type,
 * into a table of function pointers.
 */
#pragma once

#include "jpeg/encode/block_kernels.h"
#include "jpeg/encode/entropy_kernels.h"

namespace GXJPEG::Impl::inline Encoding {

// Both DCT entries share ForwardDCTQuantize and differ just in the transform given as template
// argument.
template <class L>
consteval Kernels MakeKernels() {
  return {
      .gather = SampleKernels<L>::Gather,
      .average = SampleKernels<L>::Average,
      .forwardDCTQuantize = BlockKernels<L>::template ForwardDCTQuantize<StandardDct<L>>,
      .forwardDCTQuantizeAlternate = BlockKernels<L>::template ForwardDCTQuantize<AlternateDct<L>>,
      .encodeBlocks = EntropyKernels<L>::EncodeBlocks,
      .putTokens = EntropyKernels<L>::PutTokens};
}

}  // namespace GXJPEG::Impl::inline Encoding
