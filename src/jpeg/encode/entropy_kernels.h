#pragma once

// From blocks to tokens in a sequential scan, and from tokens to bytes in any scan. Little here is
// vector code, but the AVX2 instance also gets BMI2's quicker shifts and bit counts.

#include "base/byte_order.h"
#include "base/lanes.h"
#include "jpeg/encode/kernels.h"

namespace GXJPEG::Impl::inline Encoding {

template <class L>
struct EntropyKernels {
  struct CoefficientAt {
    [[gnu::always_inline]] int operator()(uint32_t k) const {
      return block.values[kZigzagTables.places[k]];
    }
    const Block& block;
  };

  QUOR_LANE_OP Token* EncodeBlock(const Block& block, SequentialScanState& scan, uint32_t c,
                                  Token* out) {
    const Token ac = scan.acAlphabet[c];
    *out++ = scan.dcAlphabet[c] + kValueTokens[block.values[0] - scan.predictors[c]];
    scan.predictors[c] = block.values[0];
    out = AppendRuns(block.nonZero & ~uint64_t{1}, 1, ac, out, CoefficientAt{block});
    // Stored either way, and kept unless the last coefficient was coded.
    *out = ac + MakeToken(0, kEndOfBlock);
    return out + (~block.nonZero >> (kBlockSize - 1));
  }

  static Token* EncodeBlocks(const Block* blocks, size_t mcuCount, SequentialScanState& scan,
                             Token* out) {
    const uint32_t blocksPerMcu = scan.blocksPerMcu;
    for (size_t mcu = 0; mcu < mcuCount; ++mcu) {
      for (uint32_t b = 0; b < blocksPerMcu; ++b) {
        out = EncodeBlock(*blocks++, scan, scan.componentOfBlock[b], out);
      }
    }
    return out;
  }

  // Appends up to 56 bits. It always stores eight bytes and keeps the whole ones, because a test
  // for a full word would be mispredicted every few symbols.
  QUOR_LANE_OP uint8_t* PutBits(uint64_t bits, uint32_t length, PendingBits& pending,
                                uint8_t* out) {
    pending.bits = pending.bits << length | bits;
    const uint32_t count = pending.count + length;
    QUOR::Impl::StoreBE<uint64_t>(out, pending.bits << (-count & 63));
    pending.count = count % 8;
    return out + count / 8;
  }

  // Copies the bytes with a zero after every 0xFF.
  QUOR_LANE_OP uint8_t* Stuff(const uint8_t* from, const uint8_t* end, uint8_t* out) {
    while (from < end) {
      const auto bytes = L::Load(from);
      L::Store(out, bytes);
      const uint32_t found = L::SignMask8(L::Equal8(bytes, L::Set8(0xFF)));
      if (found == 0) {
        from += L::kBytes;
        out += L::kBytes;
      } else {
        const int taken = __builtin_ctz(found) + 1;
        out[taken] = 0;
        from += taken;
        out += taken + 1;
      }
    }
    return out - (from - end);
  }

  static uint8_t* PutTokens(const Token* tokens, size_t count, const Code* codes,
                            PendingBits& state, uint8_t* out) {
    uint8_t plain[kMaxTokensPerPut * kMaxBytesPerToken + kVectorSlack];
    uint8_t* end = plain;
    PendingBits pending = state;
    if (count % 2 != 0) {
      const Code code = codes[CodeIndex(tokens[0])];
      end = PutBits(code.bits | TrailingBits(tokens[0]), code.length, pending, end);
    }
    for (size_t i = count % 2; i < count; i += 2) {
      const Code& first = codes[CodeIndex(tokens[i])];
      const Code& second = codes[CodeIndex(tokens[i + 1])];
      const uint64_t bits = uint64_t{first.bits | TrailingBits(tokens[i])} << second.length |
                            (second.bits | TrailingBits(tokens[i + 1]));
      end = PutBits(bits, first.length + second.length, pending, end);
    }
    state = pending;
    L::Store(end, L::Zero());  // So that no 0xFF is found beyond the end.
    return Stuff(plain, end, out);
  }
};

}  // namespace GXJPEG::Impl::inline Encoding
