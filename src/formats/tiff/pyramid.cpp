/*
 * Plans the sizes of a page's reduced copies up front, then makes one copy per call by resampling
 * the one before. The first is made from the host's pixels, with inks inverted or straight alpha
 * laid on white as the rows are read. The layer's description then changes to match, so later
 * copies need no such step.
 */
#include "formats/tiff/pyramid.h"

#include <cmath>

#include "core/raw_decoder.h"
#include "core/target_size.h"
#include "imaging/alpha.h"

namespace QUOR::Impl::Tiff {
namespace {

// One side is enough: 1000 x 50 is above 256 x 256.
bool IsAbove(QUORDimension size, QUORDimension minimum) {
  return size.width > minimum.width || size.height > minimum.height;
}

// A side shorter than the factor no longer shrinks.
uint32_t ReducedSide(uint32_t side, uint32_t factor) {
  if (side < factor) return side;
  return static_cast<uint32_t>(std::llround(static_cast<float>(side) / static_cast<float>(factor)));
}

// Each size comes from the rounded one before. With factor 2 and a minimum of 256 x 256, 1000 x
// 600 gives 500 x 300 and 250 x 150.
Vector<QUORDimension> BuildFactorLayers(QUORDimension size, const TiffPyramidOptions& options) {
  Vector<QUORDimension> sizes;
  while (options.factor > 1 && IsAbove(size, options.minimum)) {
    const QUORDimension reduced = {ReducedSide(size.width, options.factor),
                                   ReducedSide(size.height, options.factor)};
    // Once both sides are shorter than the factor, the loop would never end.
    if (reduced == size) break;
    size = sizes.emplace_back(reduced);
  }
  return sizes;
}

// The size before is what is compared, so the first custom size within the minimum is still taken
// and ends the list.
Vector<QUORDimension> BuildCustomLayers(QUORDimension size, const TiffPyramidOptions& options) {
  Require(options.customSizes != nullptr, eQUORErrorInvalidArgument);
  Vector<QUORDimension> sizes;
  while (sizes.size() < options.customCount && IsAbove(size, options.minimum)) {
    size = sizes.emplace_back(options.customSizes[sizes.size()]);
    Require(!IsEmpty(size), eQUORErrorFailed);
  }
  return sizes;
}

// The host's rows as all layers are filtered: on white if they have alpha, and inks as stored.
class PreparedRows final : public RowSource {
 public:
  explicit PreparedRows(const PixelPage& page) : page_(page), decoder_(page.image) {}

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    decoder_.ReadRows(rows, rowCount);
    const auto prepare = page_.complement ? ComplementPixels : FlattenAlphaOnWhite;
    prepare(page_.image.layout.WithHeight(rowCount), rows);
  }

 private:
  const PixelPage& page_;
  RawDecoder decoder_;
};

}  // namespace

Pyramid::Pyramid(const PixelPage& page, const TiffPyramidOptions& options)
    : method_(options.method), layer_(page) {
  if (method_ == eQUORResamplingNone) return;
  const auto build = options.customCount != 0 ? BuildCustomLayers : BuildFactorLayers;
  sizes_ = build(page.image.layout.size, options);
  // The method matters only if there is a layer to make.
  if (!sizes_.empty()) CheckResamplingMethod(method_);
}

// May be called at most LayerCount() times.
const PixelPage& Pyramid::NextLayer() {
  const PixelLayout& source = layer_.image.layout;
  const auto target = PixelLayout::Packed(sizes_[built_++], source.componentCount, source.bitDepth);
  Buffer<uint8_t> reduced(target.TotalBytes());

  const bool hasStraightAlpha = layer_.alpha == PixelPage::Alpha::kStraight;
  if (hasStraightAlpha || layer_.complement) {
    PreparedRows rows(layer_);
    ResampleImage(source, {&rows}, target, reduced.data(), method_);
  } else {
    ResampleImage(layer_.image, target, reduced.data(), method_);
  }

  // The old pixels were the source until now, so they can be let go only here.
  pixels_ = std::move(reduced);
  layer_.image = {target, pixels_.data()};
  layer_.complement = false;
  // Tells BuildTile to take the white off again.
  if (hasStraightAlpha) layer_.alpha = PixelPage::Alpha::kOnWhite;
  return layer_;
}

}  // namespace QUOR::Impl::Tiff
