/*
 * Turns bands of pixels into tokens kept by scan and MCU row, then codes all of them at the end of
 * the image. Without a tuner, a band goes through TransformRow and HoldTokens at once. With one,
 * its unquantised blocks wait in untunedRows_ until Tune has replaced the tables and sent each row
 * to HoldTokens. Both paths append rows by position, so bands must come in order from the top.
 */
#include "jpeg/encode/whole_image_driver.h"

#include <algorithm>

namespace GXJPEG::Impl::inline Encoding {

// Members are initialised in the order of their declaration, which matters here: transform_ gives
// the size of blocks_, and blocks_ that of tokens_.
WholeImageDriver::WholeImageDriver(const Settings& settings, const Frame& frame,
                                   const Quantization& quantization, MarkerWriter& writer)
    : settings_(settings),
      frame_(frame),
      quantization_(quantization),
      writer_(writer),
      kernels_(SelectKernels(settings.options)),
      quantizers_(MakeQuantizers(settings, quantization, QuantizerUse::kImage)),
      transform_(settings, frame),
      blocks_(transform_.BlocksFor(frame.mcusPerRow)),
      tokens_(blocks_.size() * kMaxProgressiveTokens) {
  // A sequential image becomes a script of one scan, so the loops over scans_ serve both kinds.
  const List<Scan> script = settings.IsProgressive()
                                ? SetupProgressiveScript(settings.parameters.mode, frame)
                                : List<Scan>{MakeSequentialScan(settings, frame)};
  scans_.reserve(script.size());
  for (const Scan& scan : script) scans_.push_back({scan, ProgressiveScan(scan, frame)});
  if (settings.IsTuned()) tuner_ = std::make_unique<RORADirevize>(frame.componentCount);
}

void WholeImageDriver::Encode(const Bands& bands) {
  for (uint32_t index = 0; index < bands.count; ++index) {
    const Band band = bands[index];
    if (tuner_ != nullptr) {
      TransformBandForTuning(band);
    } else {
      TransformRow(band, quantizers_, blocks_.data());
      HoldTokens(blocks_.data(), band.mcuRow);
    }
  }
  // The bands may be spread over several calls. With 10 MCU rows, a call for row 8 alone ends at 9
  // and returns; the one that brings row 9 goes on to write.
  if (bands.firstMcuRow + bands.count < frame_.mcuRows) return;
  if (tuner_ != nullptr) Tune();
  WriteScanScript();
}

void WholeImageDriver::TransformRow(const Band& band, const Quantizers& quantizers, Block* out) {
  for (uint32_t mcu = 0; mcu < frame_.mcusPerRow; mcu += transform_.McusPerTile()) {
    // The last tile may be short: 10 MCUs in tiles of 4 go as 4, 4 and 2.
    const uint32_t count = std::min(transform_.McusPerTile(), frame_.mcusPerRow - mcu);
    transform_.TransformBand(band, mcu, count, quantizers, out + mcu * frame_.blocksPerMcu);
  }
}

// The tuned levels do not subsample, so an MCU is one block of each component.
void WholeImageDriver::TransformBandForTuning(const Band& band) {
  Array<Block>& row = untunedRows_.emplace_back(blocks_.size());
  TransformRow(band, kIdentityQuantizers, row.data());
  for (size_t b = 0; b < BlocksPerRow(); ++b) tuner_->AddBlock(row[b], b % frame_.componentCount);
}

void WholeImageDriver::Tune() {
  // Optimize has to come first: the tables written and the quantisers used below must both hold
  // its result, or a decoder would scale the coefficients by other steps.
  tuner_->Optimize(settings_.parameters.qualityLevel, quantization_);
  writer_.WriteQuantTables(quantization_);
  const Quantizers tuned = MakeQuantizers(settings_, quantization_, QuantizerUse::kRequantize);
  for (uint32_t mcuRow = 0; mcuRow < frame_.mcuRows; ++mcuRow) QuantizeBand(mcuRow, tuned);
}

void WholeImageDriver::QuantizeBand(uint32_t mcuRow, const Quantizers& quantizers) {
  Array<Block> row = std::move(untunedRows_[mcuRow]);  // Freed as its tokens take its place.
  for (size_t b = 0; b < BlocksPerRow(); ++b) {
    Requantize(row[b], quantizers.ofComponent[b % frame_.componentCount]);
  }
  HoldTokens(row.data(), mcuRow);
}

void WholeImageDriver::HoldTokens(const Block* blocks, uint32_t mcuRow) {
  for (HeldScan& held : scans_) {
    Token* end = nullptr;
    if (settings_.IsProgressive()) {
      end = held.progressive.EncodeMcuRow(blocks, mcuRow, tokens_.data());
    } else {
      // Each MCU row starts afresh because WriteScanScript puts a restart marker between rows,
      // where a decoder resets its DC predictions.
      SequentialScanState state = StartSequentialScan(held.scan, frame_);
      end = kernels_.encodeBlocks(blocks, frame_.mcusPerRow, state, tokens_.data());
    }
    // The scratch has room for the largest row and is overwritten by the next scan, so the tokens
    // move to an array of their exact length.
    Array<Token>& row = held.mcuRows.emplace_back(end - tokens_.data());
    std::copy(tokens_.data(), end, row.data());
    held.progressive.Relocate(tokens_.data(), row.data());
  }
}

void WholeImageDriver::WriteScanScript() {
  TablesInUse inUse;
  SymbolCounts counts;
  // The symbols of every scan are counted before any is coded, as one set of tables serves them
  // all.
  for (const HeldScan& held : scans_) {
    inUse |= TablesOf(held.scan);
    for (const Array<Token>& row : held.mcuRows) counts.Add(row);
  }
  const HuffmanTables tables = BuildOptimalTables(inUse, counts);
  writer_.WriteHuffmanTables(inUse, tables);

  const CodeBook codes = MakeCodeBook(tables);
  JPEGOutputByteStream out;
  for (const HeldScan& held : scans_) {
    writer_.WriteScanHeader(held.scan);
    for (uint32_t mcuRow = 0; mcuRow < frame_.mcuRows; ++mcuRow) {
      out.PutTokens(held.mcuRows[mcuRow], codes, kernels_);
      // Of three sequential rows, the first two end in a restart marker and the third in a flush.
      // Progressive rows have nothing between them, so `out` has to outlive the row.
      if (mcuRow + 1 == frame_.mcuRows) {
        out.FlushBits();
      } else if (!settings_.IsProgressive()) {
        out.WriteRestartMarker(mcuRow);
      }
      writer_.WriteScanData(out);
    }
  }
}

}  // namespace GXJPEG::Impl::inline Encoding
