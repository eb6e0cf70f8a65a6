/*
 * Instantiates the SSE2 kernels, chooses between them and the AVX2 set, and provides three helpers
 * that work on single blocks. The helpers load a block as eight lines of 16-bit values and share
 * the code of BlockKernels.
 */
#include "jpeg/encode/make_kernels.h"
#include "platform/processor.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

using QUOR::Impl::Sse2;
using OneBlock = BlockKernels<Sse2>;
using Lines = Sse2::V[kBlockSide];

void LoadLines(const void* from, Lines& lines) {
  for (int i = 0; i < kBlockSide; ++i) {
    lines[i] = Sse2::Load(static_cast<const uint8_t*>(from) + i * Sse2::kBytes);
  }
}

}  // namespace

constinit const Kernels kSse2Kernels = MakeKernels<Sse2>();

const Kernels& SelectKernels(const GXJPEGEncodeOptions& options) {
  // With simdEnabled at 0 the choice is still SSE2, not scalar code.
  return options.simdEnabled != 0 && QUOR::Impl::UseAvx2() ? kAvx2Kernels : kSse2Kernels;
}

void Requantize(Block& block, const Quantizer& quantizer) {
  Lines lines;
  LoadLines(block.values, lines);
  OneBlock::Quantize(lines, quantizer, &block, 0);
}

bool ImportCoefficients(const uint8_t* from, Block& block) {
  Lines lines;
  LoadLines(from, lines);
  Sse2::V largest = Sse2::Zero();
  for (const Sse2::V& line : lines) {
    // Saturation turns -32768 into 32767. Plain negation would leave it negative, and it would
    // slip past the limit.
    largest =
        Sse2::Max16(Sse2::Max16(largest, line), Sse2::SubtractSaturated16(Sse2::Zero(), line));
  }
  // Blocks are stored by columns, so row-major input is transposed first; Requantize reads a
  // stored block and need not.
  QUOR::Impl::Transpose8x8<Sse2>(lines);
  OneBlock::Quantize(lines, kIdentityQuantizers.ofComponent[0], &block, 0);
  return Sse2::SignMask8(Sse2::Greater16(largest, Sse2::Set16(kMaxCoefficient))) == 0;
}

uint64_t MaskOfAtLeast(const Block& block, int least) {
  Lines lines;
  LoadLines(block.values, lines);
  // This marks the lanes that are too small, so the false ones are those wanted, including
  // magnitudes equal to the limit.
  for (Sse2::V& line : lines) line = Sse2::Greater16(Sse2::Set16(least), OneBlock::Magnitude(line));
  return OneBlock::FalseLanes(lines).masks[0];
}

}  // namespace GXJPEG::Impl::inline Encoding
