/*
 * Resamples a whole image, either from memory or from rows that a decoder delivers in order. For
 * alpha on white, a wrapper flattens the rows as they are read, and the finished result is
 * unflattened in place. Pixels in memory then take the same path through a RawDecoder.
 */
#include "core/target_size.h"

#include "core/raw_decoder.h"
#include "imaging/alpha.h"

namespace QUOR::Impl {
namespace {

class RowsOnWhite final : public RowSource {
 public:
  RowsOnWhite(const PixelLayout& layout, RowSource& rows) : layout_(layout), rows_(rows) {}

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    rows_.ReadRows(rows, rowCount);
    FlattenAlphaOnWhite(layout_.WithHeight(rowCount), rows);
  }
  // One row stands for the whole run, so it is flattened once; at 0 repeats it is left alone.
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override {
    const uint32_t repeats = rows_.ReadRepeatedRows(row, rowCount);
    if (repeats != 0) FlattenAlphaOnWhite(layout_.WithHeight(1), row);
    return repeats;
  }

 private:
  PixelLayout layout_;
  RowSource& rows_;
};

}  // namespace

void ResampleImage(const PixelView& source, const PixelLayout& target, uint8_t* destination,
                   QUORResamplingMethod method, AlphaFiltering alpha) {
  if (alpha == AlphaFiltering::kOnWhite) {
    // The pixels are not ours to change, so they are flattened as they are copied out.
    RawDecoder decoder(source);
    return ResampleImage(source.layout, {&decoder}, target, destination, method, alpha);
  }
  CreateResampler(source.layout, target, method, source.pixels)
      ->Resample(destination, target.size.height);
}

void ResampleImage(const PixelLayout& source, DecoderRowSource rows, const PixelLayout& target,
                   uint8_t* destination, QUORResamplingMethod method, AlphaFiltering alpha) {
  // Declared outside the condition, because the resampler reads through it until the last row. It
  // binds the original decoder before `rows`, a copy, is redirected.
  RowsOnWhite flattened(source, *rows.decoder);
  if (alpha == AlphaFiltering::kOnWhite) rows.decoder = &flattened;
  CreateResamplerBigFilesSupported(source, target, method, rows)
      ->Resample(destination, target.size.height);
  if (alpha == AlphaFiltering::kOnWhite) UnflattenAlphaFromWhite(target, destination);
}

}  // namespace QUOR::Impl
