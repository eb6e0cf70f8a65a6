/*
 * Gathers one instruction set's instantiations of the block, transform and pixel templates into a
 * table of function pointers.
 */
#pragma once

#include "jpeg/decode/block_kernels.h"
#include "jpeg/decode/idct_kernels.h"
#include "jpeg/decode/kernels.h"
#include "jpeg/decode/pixel_kernels.h"

namespace GXJPEG::Impl::inline Decoding {

// Being consteval, this runs wholly in the compiler, so the constinit tables need no start-up code
// and are ready before any dynamic initializer runs.
template <class Lanes>
consteval Kernels MakeKernels() {
  // Where two entries share a template, its bool picks the variant.
  return {
      .decodeSequential = BlockKernels<Lanes>::DecodeSequential,
      .decodeDc = BlockKernels<Lanes>::template DecodeDc<false>,
      .refineDc = BlockKernels<Lanes>::template DecodeDc<true>,
      .decodeAc = BlockKernels<Lanes>::DecodeAc,
      .refineAc = BlockKernels<Lanes>::RefineAc,
      .idct = IdctKernels<Lanes>::template Transform<false>,
      .alternateIdct = IdctKernels<Lanes>::template Transform<true>,
      .repeatTwice = PixelKernels<Lanes>::RepeatTwice,
      .toLevels = PixelKernels<Lanes>::ToLevels,
      .yCbCrToRgb = PixelKernels<Lanes>::YCbCrToRgb,
      .interleaveThree = PixelKernels<Lanes>::template Interleave<3>,
      .interleaveFour = PixelKernels<Lanes>::template Interleave<4>,
  };
}

}  // namespace GXJPEG::Impl::inline Decoding
