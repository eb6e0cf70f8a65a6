#pragma once

// "Decode, then resample" and "resample, then encode", for every format.

#include "base/buffer.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

enum class AlphaFiltering {
  kPlain,    // Every component is filtered by itself.
  kOnWhite,  // The last component is alpha: filter the image as it looks on white, so that the
             // colour of transparent pixels does not bleed into their neighbours.
};

// Resamples a whole image to the layout `target`, whatever the two sizes are.
void ResampleImage(const PixelView& source, const PixelLayout& target, uint8_t* destination,
                   QUORResamplingMethod method, AlphaFiltering alpha = AlphaFiltering::kPlain);
void ResampleImage(const PixelLayout& source, DecoderRowSource rows, const PixelLayout& target,
                   uint8_t* destination, QUORResamplingMethod method,
                   AlphaFiltering alpha = AlphaFiltering::kPlain);

// For a source that knows no repeated rows.
struct NoRepeatedRows {
  uint32_t operator()(uint8_t* /*row*/, uint32_t /*rowCount*/) const { return 0; }
};

// Serves the rows that `read(rows, rowCount)` writes, for a decoder that has several ways to make
// them, and the runs of alike rows that `repeat(row, rowCount)` passes over.
template <class Read, class Repeat = NoRepeatedRows>
class RowsFrom final : public RowSource {
 public:
  explicit RowsFrom(Read read, Repeat repeat = {})
      : read_(std::move(read)), repeat_(std::move(repeat)) {}
  void ReadRows(uint8_t* rows, uint32_t rowCount) override { read_(rows, rowCount); }
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override {
    return repeat_(row, rowCount);
  }

 private:
  Read read_;
  Repeat repeat_;
};

// The host's wish for another size. `decoded` is always the layout of the whole image before it.
struct TargetSize {
  bool AppliesTo(QUORDimension decoded) const {
    return method != eQUORResamplingNone && !IsEmpty(size) && size != decoded;
  }

  // What the host receives.
  PixelLayout Delivered(const PixelLayout& decoded) const {
    return AppliesTo(decoded.size) ? decoded.Resized(size) : decoded;
  }

  // For a decoder that makes its image in one piece: decode(pixels) writes it, straight into the
  // destination unless it has to be resampled.
  template <class Decode>
  void Deliver(const PixelLayout& decoded, uint8_t* destination, Decode&& decode,
               AlphaFiltering alpha = AlphaFiltering::kPlain) const {
    if (!AppliesTo(decoded.size)) return decode(destination);
    auto pixels = Buffer<uint8_t>::Zeroed(decoded.TotalBytes());
    decode(pixels.data());
    ResampleImage({decoded, pixels.data()}, Delivered(decoded), destination, method, alpha);
  }

  // For a decoder that makes its rows in order, and so need never hold the whole image.
  void DeliverRows(const PixelLayout& decoded, uint8_t* destination, const DecoderRowSource& rows,
                   AlphaFiltering alpha = AlphaFiltering::kPlain) const {
    if (!AppliesTo(decoded.size)) return rows.decoder->ReadRows(destination, decoded.size.height);
    ResampleImage(decoded, rows, Delivered(decoded), destination, method, alpha);
  }

  QUORResamplingMethod method = eQUORResamplingNone;
  QUORDimension size;
};

}  // namespace QUOR::Impl
