/*
 * Gathers what the host says of its image, checks it as a whole and drives the PNG writer along
 * one of two routes. WritePixelPartBuffers takes the entire image, resamples it if asked, may
 * reduce it to a palette and completes the file. The other route is WriteHeader, then EncodeNRows
 * until the full height has come, then FinishEncoding. Both start from kDescribing, and state_
 * never returns there, so one encoder writes at most one file.
 */
#include "formats/png/png_encoder.h"

#include <cstring>

#include "formats/png/palette_creation.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kMinParallelRows = 128;
constexpr uint32_t kProgressSteps = 10;

// The colours run forwards or backwards, from the first sample or the second.
bool HasSupportedOrder(const HostLayout& layout) {
  // With one or two components only the place of the first is checked. With more, {2, 1, 0} passes
  // as a backward run and {1, 2, 3} as a forward run behind a leading sample, while {0, 2, 1}
  // fails because its middle colour does not lie between the others.
  const uint32_t first = layout.order[0];
  if (layout.componentCount < 3) return first <= 1;
  const auto [low, high] = std::minmax(layout.order[0], layout.order[2]);
  return low <= 1 && layout.order[1] == low + 1 && high == low + 2;
}

}  // namespace

void PngEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8 || bitDepth == 16, eQUORErrorInvalidArgument);
  bitDepth_ = bitDepth;
}

void PngEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  // Alpha set earlier is counted in here, and SetTransparencyType looks at the colour space in
  // turn, so either order of the two calls gives the same count: RGB with alpha is 4, grey with
  // alpha is 2.
  const uint32_t alpha = transparency_ == eQUORTransparencyAlpha ? 1 : 0;
  switch (colorSpace) {
    case eQUORColorSpaceRGB:
      componentCount_ = 3 + alpha;
      break;
    case eQUORColorSpaceGrey:
      componentCount_ = 1 + alpha;
      break;
    case eQUORColorSpaceIndexed:
      componentCount_ = 1;
      break;
    default:
      ThrowQUORError(eQUORErrorUnsupportedColorSpace);
  }
  colorSpace_ = colorSpace;
}

void PngEncoder::SetTransparencyType(QUORTransparencyType type) {
  if (type == eQUORTransparencyAlpha) {
    componentCount_ = colorSpace_ == eQUORColorSpaceGrey ? 2 : 4;
  } else if (type == eQUORTransparencyPalette) {
    componentCount_ = 1;
  } else {
    return;
  }
  transparency_ = type;
}

void PngEncoder::SetPaletteInfo(const PaletteInfo& palette) {
  Require(palette.entryCount >= 1 && palette.entryCount <= kMaxPaletteEntries &&
              palette.componentsPerEntry == 3 && palette.reserved == 0 &&
              palette.bitsPerComponent == 8,
          eQUORErrorInvalidArgument);
  // Only the description is kept, not the colours: HostPalette reads the entries when the pixels
  // are written, so the host's array must live until then.
  palette_ = palette;
}

void PngEncoder::SetPaletteTransparencyType(QUORTransparencyType type) {
  Require(type == eQUORTransparencySingleIndex, eQUORErrorFailed);
}

void PngEncoder::SetPaletteFullyTransparentIndex(uint32_t index) {
  transparentIndex_ = CheckedCast<uint8_t>(index, eQUORErrorInvalidArgument);
  transparency_ = eQUORTransparencyPalette;
}

void PngEncoder::SetPixelPartInfo(uint32_t /*part*/, const PixelPartInfo& info) {
  Require(info.componentCount >= 1 && info.componentCount <= 4 && info.bitsPerPixel % 8 == 0,
          eQUORErrorInvalidArgument);
  HostLayout layout(info);
  // Indices have no colour order, so the host's is ignored. This looks at the colour space set so
  // far, which therefore has to be set before the pixel layout.
  if (colorSpace_ == eQUORColorSpaceIndexed) layout.order = kNaturalOrder;
  Require(HasSupportedOrder(layout), eQUORErrorInvalidArgument);
  hostLayout_ = layout;
}

void PngEncoder::SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) {
  Require(format == eQUORFormatPNG &&
              (key == eQUORPngKeyBackground || key == eQUORPngKeyRenderingIntent),
          eQUORErrorInvalidArgument);
  (key == eQUORPngKeyBackground ? chunks_.background : chunks_.renderingIntent) = value;
}

void PngEncoder::WritePrivateChunk(const PrivateChunk& chunk) {
  // The private chunks go out together with the header, so none can be added once writing has
  // begun.
  RequireState(State::kDescribing);
  chunks_.privateChunks.push_back(PackPrivateChunk(chunk));
}

void PngEncoder::RequireState(State state) const {
  writer_.RequireAlive();
  Require(state_ == state, eQUORErrorInvalidState);
}

// The setters may come in different orders and overrule each other, so their agreement is tested
// only here, before anything is written. RGB needs 3 or 4 components and grey 1 or 2; RGB with
// palette transparency has a count of 1 and is refused.
void PngEncoder::CheckSetup() const {
  Require(!IsEmpty(size_), eQUORErrorFailed);
  if (colorSpace_ == eQUORColorSpaceIndexed) {
    Require(palette_.entries != nullptr && componentCount_ == 1, eQUORErrorFailed);
  } else {
    Require((colorSpace_ == eQUORColorSpaceRGB) == (componentCount_ >= 3), eQUORErrorFailed);
  }
}

PaletteRecord PngEncoder::HostPalette() const {
  PaletteRecord palette = {.entryCount = palette_.entryCount};
  // The copy relies on SetPaletteInfo having limited the entry count and required three components
  // of 8 bits, and on CheckSetup having refused null entries.
  std::memcpy(palette.colors.data(), palette_.entries, palette_.entryCount * sizeof(Rgb));
  if (transparency_ == eQUORTransparencyPalette) palette.transparentIndex = transparentIndex_;
  return palette;
}

void PngEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  RequireState(State::kDescribing);
  const uint8_t* pixels = buffers.Only();
  CheckSetup();
  const bool isIndexed = colorSpace_ == eQUORColorSpaceIndexed;
  // A blend of two indices is no blend of their colours.
  Require(!isIndexed || !targetSize_.AppliesTo(size_), eQUORErrorNotSupported);

  // Components number 1 to 4, and the even counts are grey with alpha and RGB with alpha.
  const bool hasAlpha = componentCount_ % 2 == 0;
  const PixelView image =
      ResampleSourceIfNeeded({hostLayout_.Resolve(size_, componentCount_, bitDepth_), pixels},
                             hasAlpha ? AlphaFiltering::kOnWhite : AlphaFiltering::kPlain);
  // The palette is made from the resampled pixels, so blended colours are counted too. The reduced
  // image has one byte per pixel and must outlive WriteImage, which gets only a view of it.
  if (const std::optional<IndexedImage> reduced = CreatePalette(image, options_)) {
    WriteImage({PixelLayout::Packed(image.layout.size, 1), reduced->indices.data()},
               &reduced->palette);
  } else if (isIndexed) {
    const PaletteRecord palette = HostPalette();
    WriteImage(image, &palette);
  } else {
    WriteImage(image, nullptr);
  }
}

void PngEncoder::WriteImage(const PixelView& image, const PaletteRecord* palette) {
  Require(options_.interlace <= eQUORPngInterlaceAdam7, eQUORErrorUnsupportedInterlace);
  const bool interlaced = options_.interlace == eQUORPngInterlaceAdam7;
  const uint32_t height = image.layout.size.height;

  // Set before the first write, so that an exception or a stop by the host leaves the encoder
  // refusing further calls.
  state_ = State::kAbandoned;
  writer_.WriteHeader(image.layout, palette, chunks_);
  if (!interlaced && options_.parallel && height >= kMinParallelRows) {
    writer_.WriteInParallelAndFinish(image);
  } else {
    if (interlaced) {
      writer_.WriteInterlaced(image);
    } else if (!WriteInPortions(image)) {
      // The host has stopped the writing: Finish is skipped and the state stays kAbandoned.
      return;
    }
    progress_.Notify(height, height);
    writer_.Finish();
  }
  state_ = State::kFinished;
}

bool PngEncoder::WriteInPortions(const PixelView& image) {
  const uint32_t height = image.layout.size.height;
  // A height of 95 gives portions of 9 rows: nine steps write 81, and the last write takes the
  // remaining 14. Below 10 rows the portion is 0, the loop is skipped and everything goes out in
  // the last write.
  const uint32_t portion = height / kProgressSteps;
  uint32_t done = 0;
  for (uint32_t step = 1; step < kProgressSteps && portion > 0; ++step) {
    writer_.WriteRows({image.layout.WithHeight(portion), image.Row(done)});
    done += portion;
    if (!progress_.Notify(done, height)) return false;
  }
  writer_.WriteRows({image.layout.WithHeight(height - done), image.Row(done)});
  return true;
}

void PngEncoder::WriteHeader() {
  RequireState(State::kDescribing);
  CheckSetup();
  // Bands are written without a palette and in a single pass from top to bottom, so indexed colour
  // and interlacing are refused.
  Require(colorSpace_ != eQUORColorSpaceIndexed, eQUORErrorUnsupportedColorSpace);
  Require(options_.interlace == eQUORPngInterlaceNone, eQUORErrorUnsupportedInterlace);

  state_ = State::kAbandoned;
  announced_ = PixelLayout::Packed(size_, componentCount_, bitDepth_);
  writer_.WriteHeader(announced_, nullptr, chunks_);
  state_ = State::kTakingRows;
}

void PngEncoder::EncodeNRows(SourceBuffers buffers, uint32_t rowCount, uint32_t firstRow) {
  RequireState(State::kTakingRows);
  const uint32_t height = announced_.size.height;
  // The sum is taken in 64 bits so that it cannot wrap. With 60 of 100 rows written, a band of 50
  // gives 110 and is refused, even if firstRow is 0.
  Require(uint64_t{std::max(firstRow, rowsWritten_)} + rowCount <= height,
          eQUORErrorInvalidArgument);
  const PixelView band = {hostLayout_.Resolve({announced_.size.width, rowCount},
                                              announced_.componentCount, announced_.bitDepth),
                          buffers.Only()};

  state_ = State::kAbandoned;
  writer_.WriteRows(band);
  rowsWritten_ += rowCount;
  const bool goOn = progress_.Notify(firstRow + rowCount, height);
  // Completeness is tested before the host's answer, so a stop after the last row no longer
  // prevents finishing. A stop before that leaves kAbandoned, and the next band is refused.
  if (rowsWritten_ == height) {
    state_ = State::kRowsComplete;
  } else if (goOn) {
    state_ = State::kTakingRows;
  }
}

void PngEncoder::FinishEncoding() {
  // A file that is already complete, as after WritePixelPartBuffers, makes this call do nothing.
  if (state_ == State::kFinished) return;
  RequireState(State::kRowsComplete);
  state_ = State::kAbandoned;
  writer_.Finish();
  state_ = State::kFinished;
}

}  // namespace QUOR::Impl
