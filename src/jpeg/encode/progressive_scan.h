#pragma once

// From blocks to the tokens of one progressive scan, as in T.81 G.1.2.

#include <cstdint>

#include "jpeg/encode/scan_script.h"

namespace GXJPEG::Impl::inline Encoding {

// The most tokens that a block makes: one for each AC coefficient, since a run of zeros or of
// correction bits takes the place of at least one, and the two of an end-of-band run.
constexpr size_t kMaxProgressiveTokens = kBlockSize + 1;

// An end-of-band run is coded ahead of its blocks' correction bits, but its length is known only
// after them. So its tokens are placed when it starts and rewritten as it grows.
class ProgressiveScan {
 public:
  ProgressiveScan(const Scan& scan, const Frame& frame) : scan_(scan), frame_(frame) {}

  // Appends the tokens for the next MCU row, and answers with their end.
  Token* EncodeMcuRow(const Block* blocks, uint32_t mcuRow, Token* out);
  // Tells that the last row's tokens were moved from `from` to `to`, where they will stay.
  void Relocate(const Token* from, Token* to);

 private:
  Token* EncodeDCFirst(const Block* blocks, Token* out);
  Token* EncodeDCRefine(const Block* blocks, Token* out) const;
  Token* EncodeACFirstBlock(const Block& block, Token* out);
  Token* EncodeACRefineBlock(const Block& block, Token* out);
  Token* ExtendEndOfBandRun(Token* out);

  uint64_t BandMask() const;
  Token AcAlphabet() const;

  Scan scan_;
  const Frame& frame_;
  int predictors_[kMaxComponents] = {};
  uint32_t runLength_ = 0;
  Token* runTokens_ = nullptr;
  bool runStartedInThisRow_ = false;
};

}  // namespace GXJPEG::Impl::inline Encoding
