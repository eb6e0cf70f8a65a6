#include "imaging/resampler.h"

#include <algorithm>

#include "imaging/resample/antialiasing_filter.h"
#include "imaging/resample/bicubic_filter.h"
#include "imaging/resample/preserve_details_resampler.h"
#include "imaging/resample/separable_resampler.h"

namespace QUOR::Impl {
namespace {

// The antialiasing methods take images of at least this many pixels a side; a smaller one is
// resampled by the automatic bicubic instead.
constexpr uint32_t kMinAntialiasingSide = 7;

// Preserving details enlarges every axis, so it is kept for targets that do as well; any other is
// served by the automatic bicubic, whose cost follows the target's.
bool SuitsPreserveDetails(QUORDimension source, QUORDimension target) {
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
  Require(from.width != to.width || from.height != to.height, eQUORErrorFailed);
  CheckResamplingMethod(method);
  const QUORResamplingMethod mode = std::min(method, eQUORResamplingBicubicAutomatic);
  return std::make_unique<SeparableResampler>(std::move(source), target,
                                              BicubicFilters(from, to, mode), ThreadingOf(method));
}

std::unique_ptr<Resampler> Create(SourceWindow source, PixelLayout target,
                                  QUORResamplingMethod method) {
  const PixelLayout from = source.Layout();
  const bool antialiases = method >= eQUORResamplingCubic &&
                           method <= eQUORResamplingLanczosParallel && SuitsAntialiasing(from);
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

void Resampler::Resample(uint8_t* destination, uint32_t rowCount) {
  Require(!interrupted_, eQUORErrorResampleFailed);
  rowCount = std::min(rowCount, targetHeight_ - deliveredRows_);
  Require(rowCount > 0, eQUORErrorFailed);

  interrupted_ = true;
  WriteRows(destination, {deliveredRows_, deliveredRows_ + rowCount});
  interrupted_ = false;
  deliveredRows_ += rowCount;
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
