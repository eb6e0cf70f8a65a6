#pragma once

// The block decoders. They are templates over the lanes because the AVX2 instances also get the
// shifts and bit instructions of BMI2.

#include "base/lanes.h"
#include "jpeg/decode/scan_state.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

template <class Lanes>
struct BlockKernels {
  static constexpr uint32_t kZeroRun = 15;  // Without a value: sixteen zeros.

  // Where each zigzag position lies. A damaged run can carry the position past the block, and then
  // it wraps.
  static constexpr struct Places {
    constexpr Places() {
      for (size_t k = 0; k < sizeof of; ++k) of[k] = kZigzag[k % kBlockSize];
    }
    uint8_t of[kBlockSize + kZeroRun] = {};
  } kPlaces = {};

  static uint32_t DecodeSequential(ScanState& state, McuRun run) {
    const ScanPlan& plan = state.plan;
    BitCursor in = state.reader.Cursor();
    size_t end = run.end;
    for (size_t mcu = run.first; mcu < end; ++mcu) {
      for (const McuBlock* block = plan.blocks; block < plan.blocks + plan.blockCount; ++block) {
        int16_t* const values = run.line[block->offset + mcu * block->step].values;
        for (size_t i = 0; i < kBlockSize; i += Lanes::kBytes / 2) {
          Lanes::Store(values + i, Lanes::Zero());
        }
        if (state.reader.PrepareBlock(in)) [[unlikely]] {
          end = mcu + 1;
        }
        const Token dc = in.ReadToken(*block->dcTable);
        if (dc.IsBadCode()) state.OnBadDcCode();
        values[0] = Predict(state, *block, dc);
        if (!ReadAcValues(in, *block->acTable, values)) [[unlikely]]
          OnBadCode(state, in);
      }
    }
    state.reader.SetCursor(in);
    return static_cast<uint32_t>(end);
  }

  template <bool kIsRefinement>
  static uint32_t DecodeDc(ScanState& state, McuRun run) {
    const ScanPlan& plan = state.plan;
    BitCursor in = state.reader.Cursor();
    size_t end = run.end;
    for (size_t mcu = run.first; mcu < end; ++mcu) {
      for (const McuBlock* block = plan.blocks; block < plan.blocks + plan.blockCount; ++block) {
        int16_t& value = run.line[block->offset + mcu * block->step].values[0];
        if (state.reader.PrepareBlock(in)) [[unlikely]] {
          end = mcu + 1;
        }
        if constexpr (kIsRefinement) {
          value = static_cast<int16_t>(value + (in.ReadBits(1) << plan.scan.al));
        } else {
          const Token dc = in.ReadToken(*block->dcTable);
          if (dc.IsBadCode()) state.OnBadDcCode();
          value = static_cast<int16_t>(Predict(state, *block, dc) << plan.scan.al);
        }
      }
    }
    state.reader.SetCursor(in);
    return static_cast<uint32_t>(end);
  }

  static uint32_t DecodeAc(ScanState& state, McuRun run) {
    const McuBlock& block = state.plan.blocks[0];
    const HuffmanLookup& table = *block.acTable;
    const Scan scan = state.plan.scan;
    BitCursor in = state.reader.Cursor();
    size_t end = block.offset + run.end;
    size_t at = size_t{block.offset} + run.first + state.endOfBandRun;
    for (; at < end; ++at) {
      if (state.reader.PrepareBlock(in)) [[unlikely]] {
        end = at + 1;
      }
      int16_t* const values = run.line[at].values;
      uint64_t& nonzero = run.nonzero[at];
      uint64_t added = 0;
      for (size_t k = scan.ss; k <= scan.se; ++k) {
        const Token token = in.ReadToken(table);
        if (IsEndOfBand(token)) {
          // A code that matches nothing ends the band as an end of band would.
          if (token.IsBadCode()) [[unlikely]]
            OnBadCode(state, in);
          at += ReadFollowingBlocks(in, token);
          break;
        }
        k += token.symbol.run;
        if (k > scan.se) break;
        values[kPlaces.of[k]] = static_cast<int16_t>(token.value << scan.al);
        added |= uint64_t{token.HasValue()} << k;
      }
      nonzero |= added;
    }
    state.endOfBandRun = static_cast<uint32_t>(at - end);
    state.reader.SetCursor(in);
    return static_cast<uint32_t>(end - block.offset);
  }

  // Works on the masks alone until a block's bits are all read, so that neither zeros nor known
  // coefficients are visited one by one on the way.
  static uint32_t RefineAc(ScanState& state, McuRun run) {
    const McuBlock& block = state.plan.blocks[0];
    const HuffmanLookup& table = *block.acTable;
    const Scan& scan = state.plan.scan;
    const uint64_t band = (~uint64_t{0} << scan.ss) & (~uint64_t{0} >> (63 - scan.se));
    const int step = 1 << scan.al;
    uint32_t endOfBandRun = state.endOfBandRun;
    BitCursor in = state.reader.Cursor();
    size_t end = block.offset + run.end;
    for (size_t at = block.offset + run.first; at < end; ++at) {
      if (state.reader.PrepareBlock(in)) [[unlikely]] {
        end = at + 1;
      }
      int16_t* const values = run.line[at].values;
      const uint64_t known = run.nonzero[at] & band;
      uint64_t ahead = band;  // The positions that have not been passed.
      uint64_t corrections = 0;
      uint64_t added = 0;
      if (endOfBandRun > 0) {
        --endOfBandRun;
      } else {
        while (ahead != 0) {
          const Token token = in.ReadToken(table);
          if (IsEndOfBand(token)) {
            if (token.IsBadCode()) [[unlikely]]
              OnBadCode(state, in);
            endOfBandRun = ReadFollowingBlocks(in, token);
            break;
          }
          // A new coefficient of a refinement is one step away from zero: its size is 1.
          if (token.symbol.valueMask > 1) [[unlikely]]
            OnBadCode(state, in);
          const uint64_t target = NthSetBit(ahead & ~known, token.symbol.run);
          if (target == 0) break;
          ReadCorrections(in, ahead & known & (target - 1), corrections);
          values[kPlaces.of[__builtin_ctzll(target)]] = static_cast<int16_t>(token.value * step);
          added |= token.HasValue() ? target : 0;
          ahead &= -target << 1;
        }
      }
      ReadCorrections(in, ahead & known, corrections);
      Correct(values, known, corrections, step);
      run.nonzero[at] |= added;
    }
    state.endOfBandRun = endOfBandRun;
    state.reader.SetCursor(in);
    return static_cast<uint32_t>(end - block.offset);
  }

 private:
  // The cursor stays in registers: it is handed over only on the way to the cold call.
  QUOR_LANE_OP void OnBadCode(ScanState& state, const BitCursor& in) {
    state.reader.SetCursor(in);
    state.OnDamage();
  }

  QUOR_LANE_OP int16_t Predict(ScanState& state, const McuBlock& block, Token difference) {
    int32_t& predictor = state.predictors[block.component];
    predictor = static_cast<int16_t>(predictor + difference.value);
    return static_cast<int16_t>(predictor);
  }

  // False if a bad code ended the block.
  QUOR_LANE_OP bool ReadAcValues(BitCursor& in, const HuffmanLookup& table, int16_t* values) {
    for (size_t k = 1; k < kBlockSize; ++k) {
      const Token token = in.ReadToken(table);
      if ((token.symbol.run | token.symbol.valueMask) == 0) return !token.IsBadCode();
      k += token.symbol.run;
      values[kPlaces.of[k]] = static_cast<int16_t>(token.value);
    }
    return true;
  }

  QUOR_LANE_OP bool IsEndOfBand(Token token) {
    return !token.HasValue() && token.symbol.run != kZeroRun;
  }

  // How many blocks after this one an end of band also ends.
  QUOR_LANE_OP uint32_t ReadFollowingBlocks(BitCursor& in, Token endOfBand) {
    return (1U << endOfBand.symbol.run) - 1 + in.ReadBits(endOfBand.symbol.run);
  }

  // Counted from 0 and from the lowest; 0 if there are too few.
  QUOR_LANE_OP uint64_t NthSetBit(uint64_t bits, uint32_t n) {
    if constexpr (std::is_same_v<Lanes, QUOR::Impl::Avx2>) {
      return _pdep_u64(uint64_t{1} << n, bits);
    } else {
      for (; n > 0; --n) bits &= bits - 1;
      return bits & -bits;
    }
  }

  // Appends a bit for each of the positions.
  QUOR_LANE_OP void ReadCorrections(BitCursor& in, uint64_t positions, uint64_t& corrections) {
    uint32_t count = __builtin_popcountll(positions);
    if (count > 32) [[unlikely]] {
      corrections = corrections << 32 | in.ReadBits(32);
      count -= 32;
    }
    corrections = corrections << count | in.ReadBits(count);
  }

  // Moves the coefficients whose bit is set away from zero. The last one has the lowest bit.
  QUOR_LANE_OP void Correct(int16_t* values, uint64_t positions, uint64_t corrections, int step) {
    if (corrections == 0) return;
    corrections <<= 64 - __builtin_popcountll(positions);
    for (; positions != 0; positions &= positions - 1, corrections <<= 1) {
      int16_t& value = values[kPlaces.of[__builtin_ctzll(positions)]];
      const int change = step & -static_cast<int>(corrections >> 63);
      const int sign = value >> 15;
      value = static_cast<int16_t>(value + ((change ^ sign) - sign));
    }
  }
};

}  // namespace GXJPEG::Impl::inline Decoding
