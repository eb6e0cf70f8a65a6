/*
 * Turns quantised blocks into the tokens of one progressive scan, one MCU row at a time.
 * EncodeMcuRow chooses between four coders, for DC or AC and for a first or a refining pass. The
 * DC predictors and the open end-of-band run carry over from row to row, so rows must be encoded
 * in order by the same object. Because a growing run rewrites its tokens in place, a row whose
 * tokens are moved must be reported to Relocate before the next row is encoded.
 */
#include "jpeg/encode/progressive_scan.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace GXJPEG::Impl::inline Encoding {
namespace {

constexpr uint32_t kLongestRun = 32767;

constexpr uint64_t Bit(uint32_t k) { return uint64_t{1} << k; }

int Coefficient(const Block& block, uint32_t k) { return block.values[kZigzagTables.places[k]]; }

// The coefficients that are still not zero when their magnitudes are shifted right.
uint64_t NonZeroAt(const Block& block, uint32_t shift) {
  // A magnitude shifted right by `shift` is not zero exactly when it is at least 1 << shift.
  return shift == 0 ? block.nonZero : MaskOfAtLeast(block, 1 << shift);
}

// Gathers single bits into tokens.
class PlainBits {
 public:
  Token* Append(uint32_t bit, Token* out) {
    bits_ = 2 * bits_ + bit;
    return ++count_ == kMaxPlainBits ? Flush(out) : out;
  }

  // Stores a token either way, and keeps it if it has any bits.
  Token* Flush(Token* out) {
    *out = MakeToken(kPlainBitsAlphabet, count_, std::exchange(bits_, 0));
    return out + (std::exchange(count_, 0) != 0);
  }

 private:
  uint32_t bits_ = 0;
  uint32_t count_ = 0;
};

Token* EmitCorrectionBits(const Block& block, uint64_t mask, uint32_t shift, Token* out) {
  PlainBits bits;
  // Clearing the lowest set bit each time visits the coefficients in zigzag order.
  for (; mask != 0; mask &= mask - 1) {
    out = bits.Append(std::abs(Coefficient(block, std::countr_zero(mask))) >> shift & 1, out);
  }
  return bits.Flush(out);
}

}  // namespace

Token* ProgressiveScan::EncodeMcuRow(const Block* blocks, uint32_t mcuRow, Token* out) {
  if (scan_.HasDc()) {
    return scan_.Refines() ? EncodeDCRefine(blocks, out) : EncodeDCFirst(blocks, out);
  }

  // A scan of one component leaves out the blocks that only fill up MCUs.
  const uint32_t c = scan_.firstComponent;
  const uint32_t columns = CeilDivide(frame_.width, kBlockSide * frame_.ColumnsPerSample(c));
  // Counts real block rows. With a vertical factor of 2 and 5 block rows, MCU row 2 codes min(2, 5
  // - 4) = 1 row.
  const uint32_t allRows = CeilDivide(frame_.height, kBlockSide * frame_.RowsPerSample(c));
  const uint32_t vertical = frame_.components[c].vertical;
  for (uint32_t row = 0; row < std::min(vertical, allRows - mcuRow * vertical); ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      const Block& block = blocks[frame_.BlockIndex(c, column, row)];
      out = scan_.Refines() ? EncodeACRefineBlock(block, out) : EncodeACFirstBlock(block, out);
    }
  }
  return out;
}

void ProgressiveScan::Relocate(const Token* from, Token* to) {
  // A run that began in an earlier row already points to tokens in their final place, so just one
  // begun in this row is moved.
  if (std::exchange(runStartedInThisRow_, false)) runTokens_ = to + (runTokens_ - from);
}

Token* ProgressiveScan::EncodeDCFirst(const Block* blocks, Token* out) {
  for (uint32_t mcu = 0; mcu < frame_.mcusPerRow; ++mcu) {
    for (uint32_t b = 0; b < frame_.blocksPerMcu; ++b, ++blocks) {
      const uint32_t c = frame_.componentOfBlock[b];
      // DC is shifted arithmetically and so rounds down, unlike AC. The prediction is taken
      // between shifted values, as the decoder sees them.
      const int value = blocks->values[0] >> scan_.shift;
      *out++ = MakeToken(scan_.dcTables[c]) + kValueTokens[value - predictors_[c]];
      predictors_[c] = value;
    }
  }
  return out;
}

Token* ProgressiveScan::EncodeDCRefine(const Block* blocks, Token* out) const {
  PlainBits bits;
  for (size_t b = 0; b < size_t{frame_.mcusPerRow} * frame_.blocksPerMcu; ++b) {
    out = bits.Append(blocks[b].values[0] >> scan_.shift & 1, out);
  }
  return bits.Flush(out);
}

Token* ProgressiveScan::EncodeACFirstBlock(const Block& block, Token* out) {
  uint64_t mask = block.nonZero & BandMask();
  if (mask != 0) mask &= NonZeroAt(block, scan_.shift);
  if (mask != 0) {
    // A new symbol ends the open run. Its tokens already hold the right length, so nothing needs
    // to be written.
    runLength_ = 0;
    // The point transform rounds towards zero.
    out = AppendRuns(mask, scan_.first, AcAlphabet(), out, [&, shift = scan_.shift](uint32_t k) {
      // For -5 and a shift of 1 this gives (-5 + 1) >> 1 = -2, where a bare shift would give -3.
      const int value = Coefficient(block, k);
      return (value + (value < 0 ? (1 << shift) - 1 : 0)) >> shift;
    });
  }
  // A block whose last coefficient in the band is coded needs no end-of-band; any other joins the
  // run.
  return mask & Bit(scan_.last) ? out : ExtendEndOfBandRun(out);
}

// Runs count only the coefficients that stay zero. Those that were not zero before give one
// correction bit each, after the symbol whose run they lie in.
Token* ProgressiveScan::EncodeACRefineBlock(const Block& block, Token* out) {
  const uint64_t band = BandMask();
  if ((block.nonZero & band) == 0) return ExtendEndOfBandRun(out);

  const uint32_t shift = scan_.shift;
  const uint64_t known = NonZeroAt(block, scan_.previousShift) & band;
  // Going from shift 1 to 0, a magnitude of 3 was already 1 and is known, so it gets a correction
  // bit. A magnitude of 1 was 0 before and is fresh, so it gets a symbol and a sign.
  const uint64_t fresh = NonZeroAt(block, shift) & band & ~known;
  const Token alphabet = AcAlphabet();
  uint64_t uncorrected = known;
  uint32_t next = scan_.first;
  for (uint64_t left = fresh; left != 0; left &= left - 1) {
    const auto k = static_cast<uint32_t>(std::countr_zero(left));
    PlainBits corrections;
    Token* symbol = out++;  // Filled in when the run has been counted.
    uint32_t run = 0;
    while (true) {
      // Stops at the next known coefficient or at k, whichever comes first; everything skipped on
      // the way is zero at this shift.
      const auto stop = static_cast<uint32_t>(std::countr_zero(uncorrected | Bit(k)));
      for (run += stop - next; run >= kRunUnit; run -= kRunUnit) {
        *symbol = alphabet + MakeToken(0, kSixteenZeros);
        // The correction bits passed so far belong to the sixteen-zeros symbol and must follow it,
        // before the place for the next symbol is taken.
        symbol = corrections.Flush(out);
        out = symbol + 1;
      }
      next = stop + 1;
      if (stop == k) break;
      out = corrections.Append(std::abs(Coefficient(block, stop)) >> shift & 1, out);
      uncorrected &= uncorrected - 1;
    }
    *symbol = alphabet + MakeToken(0, run * kRunUnit + 1, Coefficient(block, k) > 0);
    out = corrections.Flush(out);
    runLength_ = 0;
  }
  if (fresh & Bit(scan_.last)) return out;
  // The argument is evaluated first, so the run's tokens are placed ahead of this block's
  // remaining correction bits.
  return EmitCorrectionBits(block, uncorrected, shift, ExtendEndOfBandRun(out));
}

Token* ProgressiveScan::ExtendEndOfBandRun(Token* out) {
  if (runLength_ == 0) {
    runTokens_ = out;
    runStartedInThisRow_ = true;
    out += 2;
  }
  const uint32_t length = runLength_ + 1;
  // A run of 5 has size 2: the symbol is 2 * kRunUnit and the two extra bits hold 5 - 4 = 1.
  const auto size = static_cast<uint32_t>(std::bit_width(length)) - 1;
  runTokens_[0] = AcAlphabet() + MakeToken(0, size * kRunUnit);
  runTokens_[1] = MakeToken(kPlainBitsAlphabet, size, length - (1u << size));
  // At the longest run the count restarts, so the next block places a fresh pair of tokens.
  runLength_ = length == kLongestRun ? 0 : length;
  return out;
}

// For a band of 1 to 5 this is 64 - 2 = 62, bits 1 to 5. With a last of 63 the doubling wraps to
// zero, and the subtraction still sets the bits from first to 63.
uint64_t ProgressiveScan::BandMask() const { return 2 * Bit(scan_.last) - Bit(scan_.first); }

Token ProgressiveScan::AcAlphabet() const {
  return MakeToken(kFirstAcAlphabet + scan_.acTables[scan_.firstComponent]);
}

}  // namespace GXJPEG::Impl::inline Encoding
