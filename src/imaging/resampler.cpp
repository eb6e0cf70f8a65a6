/*
 * Chooses a resampler for a source, a target and a method, and drives it as the caller asks for
 * rows. Both factories wrap their source in a window and share Create, which settles the target's
 * size, checks the layouts and falls back to bicubic where a special method does not suit.
 * Resample then delivers the target from top to bottom, in bands if the decoder's stream may end
 * early.
 */
#include "imaging/resampler.h"

#include <algorithm>

#include "imaging/resample/antialiasing_filter.h"
#include "imaging/resample/bicubic_filter.h"
#include "imaging/resample/preserve_details_resampler.h"
#include "imaging/resample/separable_resampler.h"
#include "imaging/resample/windowed_rows.h"

namespace QUOR::Impl {
namespace {

// The antialiasing methods take images of at least this many pixels a side; a smaller one is
// resampled by the automatic bicubic instead.
constexpr uint32_t kMinAntialiasingSide = 7;

// Preserving details enlarges every axis, so it is kept for targets that do as well; any other is
// served by the automatic bicubic, whose cost follows the target's.
bool SuitsPreserveDetails(QUORDimension source, QUORDimension target) {
  // Both axes must grow: 100x100 to 200x100 goes to the bicubic.
  return target.width > source.width && target.height > source.height &&
         IsPreserveDetailsScale(source, target);
}

bool SuitsAntialiasing(const PixelLayout& source) {
  const uint32_t components = source.componentCount;
  return source.bitDepth == 8 && (components == 1 || components == 3 || components == 4) &&
         source.size.width >= kMinAntialiasingSide && source.size.height >= kMinAntialiasingSide;
}

void CheckLayouts(const PixelLayout& source, const PixelLayout& target) {
  Require(source.bitDepth == 8 || source.bitDepth == 16, eQUORErrorNotSupported);
  Require(target.bitDepth == source.bitDepth && target.componentCount == source.componentCount,
          eQUORErrorUnsupportedDecodeOptions);
  for (const PixelLayout* layout : {&source, &target}) {
    // Pixels must hold whole samples, filler included, because the tiles divide bitsPerPixel by
    // bitDepth to step from pixel to pixel.
    Require(!IsEmpty(layout->size) && layout->IsConsistent() &&
                layout->bitsPerPixel % layout->bitDepth == 0,
            eQUORErrorFailed);
  }
}

std::unique_ptr<Resampler> CreateAntialiasing(SourceWindow source, const PixelLayout& target,
                                              QUORResamplingMethod method) {
  const QUORDimension from = source.Layout().size;
  const QUORDimension to = target.size;
  const bool isCubic = method == eQUORResamplingCubic || method == eQUORResamplingCubicParallel;
  return std::make_unique<SeparableResampler>(
      std::move(source), target, isCubic ? CubicFilters(from, to) : LanczosFilters(from, to),
      ThreadingOf(method));
}

std::unique_ptr<Resampler> CreateBicubic(SourceWindow source, const PixelLayout& target,
                                         QUORResamplingMethod method) {
  const QUORDimension from = source.Layout().size;
  const QUORDimension to = target.size;
  // A target of the source's own size is refused here, also when it came from sides given as zero.
  Require(from.width != to.width || from.height != to.height, eQUORErrorFailed);
  // Checked before the minimum below, which would turn an unknown large value into a valid mode.
  CheckResamplingMethod(method);
  // Methods past the automatic one in the enumeration, such as an antialiasing method on a 5x5
  // image, become automatic, while the threading still follows the method asked for.
  const QUORResamplingMethod mode = std::min(method, eQUORResamplingBicubicAutomatic);
  return std::make_unique<SeparableResampler>(std::move(source), target,
                                              BicubicFilters(from, to, mode), ThreadingOf(method));
}

// The target is taken by value, so that filling in its size leaves the caller's layout alone.
std::unique_ptr<Resampler> Create(SourceWindow source, PixelLayout target,
                                  QUORResamplingMethod method) {
  const PixelLayout from = source.Layout();
  // Relies on the antialiasing methods being consecutive in the enumeration.
  const bool antialiases = method >= eQUORResamplingCubic &&
                           method <= eQUORResamplingLanczosParallel && SuitsAntialiasing(from);
  // A zero side means the source's, but only outside antialiasing; there it goes on unchanged to
  // the check for empty sizes.
  if (!antialiases) {
    if (target.size.width == 0) target.size.width = from.size.width;
    if (target.size.height == 0) target.size.height = from.size.height;
  }
  CheckLayouts(from, target);

  if (antialiases) return CreateAntialiasing(std::move(source), target, method);
  if (method == eQUORResamplingPreserveDetails && SuitsPreserveDetails(from.size, target.size)) {
    return std::make_unique<QUORPreserveDetailsResampler>(std::move(source), target);
  }
  return CreateBicubic(std::move(source), target, method);
}

}  // namespace

Resampler::Resampler(const PixelLayout& target, const SourceWindow& source)
    : targetHeight_(target.size.height), targetRowBytes_(target.rowBytes) {
  const DecoderRowSource& rows = source.Rows();
  // Without a decoder whose rows may end, endingSource_ stays null and Resample writes each
  // request in one go.
  if (rows.decoder == nullptr || !rows.mayEnd) return;
  endingSource_ = rows.decoder;
  // A band reads about 128 source rows: 2000 reduced to 500 makes bands of 32. Rounding up keeps a
  // band from being empty under strong reductions.
  bandRows_ = static_cast<uint32_t>(
      CeilDivide(kStreamedSourceRowsPerRound * targetHeight_, source.Layout().size.height));
}

void Resampler::Resample(uint8_t* destination, uint32_t rowCount) {
  Require(!interrupted_, eQUORErrorResampleFailed);
  // The last request may ask for too much: with 990 of 1000 rows delivered, 64 becomes 10. A call
  // after the last row fails.
  rowCount = std::min(rowCount, targetHeight_ - deliveredRows_);
  Require(rowCount > 0, eQUORErrorFailed);

  // Cleared only after the rows are written, so if writing throws, every later call fails instead
  // of going on from a half-advanced state.
  interrupted_ = true;
  const Range rows = {deliveredRows_, deliveredRows_ + rowCount};
  if (endingSource_ == nullptr) {
    WriteRows(destination, rows);
  } else {
    WriteBands(destination, rows);
  }
  interrupted_ = false;
  deliveredRows_ += rowCount;
}

// Once the source has ended, the band that read up to its end is the last one made: the rest is
// cleared, also where rows of the next band would still draw a little on the rows before the end.
void Resampler::WriteBands(uint8_t* destination, Range rows) {
  for (size_t i = 0; i < rows.PieceCount(bandRows_); ++i) {
    const Range band = rows.Piece(i, bandRows_);
    uint8_t* const first = destination + size_t{band.first - rows.first} * targetRowBytes_;
    // Asked before each band, not within one. With bands of 32 in a request for 100 rows, an end
    // met in the second band leaves rows 0 to 63 as made and clears 64 to 99.
    if (endingSource_->HasEnded()) {
      std::fill(first, destination + size_t{rows.Count()} * targetRowBytes_, 0);
      return;
    }
    WriteRows(first, band);
  }
}

std::unique_ptr<Resampler> CreateResampler(const PixelLayout& source, const PixelLayout& target,
                                           QUORResamplingMethod method, const uint8_t* pixels) {
  return Create(SourceWindow(source, pixels), target, method);
}

std::unique_ptr<Resampler> CreateResamplerBigFilesSupported(const PixelLayout& source,
                                                            const PixelLayout& target,
                                                            QUORResamplingMethod method,
                                                            const DecoderRowSource& rows) {
  return Create(SourceWindow(source, rows), target, method);
}

}  // namespace QUOR::Impl
