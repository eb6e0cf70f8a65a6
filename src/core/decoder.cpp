/*
 * Answers the host's questions and requests on behalf of a format's decoder, adding orientation,
 * size limits and index checks to what the native functions deliver. Pixels go straight into the
 * host's buffers, or through temporary ones when the image must be turned. isBandFilled_ ties the
 * fills to NextTile: a band that nobody took is decoded and discarded before moving on.
 */
#include "core/decoder.h"

#include "imaging/orientation.h"

namespace QUOR::Impl {

QUORDimension Decoder::GetImageSize() {
  return OrientedSize(GetNativeImageSize(), options_.orientation);
}

bool Decoder::FitsMaxDimensions() {
  const QUORDimension size = GetImageSize();
  return size.width <= options_.maxDimensions.width && size.height <= options_.maxDimensions.height;
}

void Decoder::CheckDeliverable() {
  CheckMaxDimensions();
  // DecodeOptions keeps any number that the host gave, so the orientation is checked here, before
  // pixels are laid out or turned by it.
  Require(options_.orientation <= eQUOROrientationRotateCounterClockwise,
          eQUORErrorInvalidArgument);
}

PixelPartInfo Decoder::GetPixelPartInfo(uint32_t part) {
  CheckDeliverable();
  const PixelLayout layout = GetNativePixelPartInfo(part);
  // The answer points at this copy, since `layout` ends with the call. The remainder keeps the
  // slot in range for any part, but parts that share a slot overwrite one another's order.
  ComponentOrder& order = reportedOrders_[part % reportedOrders_.size()];
  order = layout.order;

  PixelPartInfo info;
  info.componentCount = layout.componentCount;
  info.componentOrder = order.data();
  info.bitsPerPixel = layout.bitsPerPixel;
  info.totalBytes = layout.TotalBytes();
  // A quarter turn swaps the sides: an image of 100 x 50 gets rows of 50 pixels, so the native row
  // length no longer fits.
  info.bytesPerRow = options_.orientation == eQUOROrientationNone
                         ? layout.rowBytes
                         : layout.Resized(OrientedSize(layout.size, options_.orientation)).rowBytes;
  return info;
}

void Decoder::FillPixelPartBuffers(TargetBuffers buffers, uint32_t tile) {
  CheckDeliverable();
  if (options_.orientation == eQUOROrientationNone) {
    FillNative(buffers, tile);
  } else {
    FillTurned(buffers, tile);
  }
  // Set only after success, so that a fill that threw still counts as not done.
  isBandFilled_ = true;
}

void Decoder::FillNative(TargetBuffers buffers, uint32_t tile) {
  if (tile == eQUORWholeImage) {
    FillImagePixelPartBuffers(buffers);
  } else {
    // The numbers passed on begin at one: tile 0 goes as 1.
    FillTilePixelPartBuffers(buffers, tile + 1);
  }
}

void Decoder::FillTurned(TargetBuffers buffers, uint32_t tile) {
  Require(GetCommonColorBitDepth() % 8 == 0, eQUORErrorFailed);
  Require(buffers.size() <= kMaxComponents, eQUORErrorInvalidArgument);

  std::array<PixelLayout, kMaxComponents> layouts;
  std::array<Buffer<uint8_t>, kMaxComponents> unturned;
  std::array<void*, kMaxComponents> addresses{};
  for (uint32_t part = 0; part < buffers.size(); ++part) {
    layouts[part] = GetNativePixelPartInfo(part);
    Require(layouts[part].bitsPerPixel % 8 == 0, eQUORErrorFailed);
    // Zeroed, because a tolerant decode of a damaged file may leave rows out. Never empty, so that
    // a decoder with no rows left can say so in its own way.
    unturned[part] = Buffer<uint8_t>::Zeroed(std::max<uint64_t>(layouts[part].TotalBytes(), 1));
    addresses[part] = unturned[part].data();
  }
  FillNative({addresses.data(), buffers.size()}, tile);
  for (uint32_t part = 0; part < buffers.size(); ++part) {
    ApplyImageOrientation({layouts[part], unturned[part].data()}, options_.orientation,
                          buffers[part]);
  }
}

bool Decoder::SetMaxTileBufferSize(uint64_t bytes) {
  // With an orientation set the answer is false, and the native function is not even asked.
  return options_.orientation == eQUOROrientationNone && SetNativeMaxTileBufferSize(bytes);
}

uint32_t Decoder::NextTile() {
  if (!isBandFilled_) SkipTile();
  isBandFilled_ = false;
  return DecodeNextTile() ? GetRemainingTileCount() : 0;
}

bool Decoder::NextImage() {
  // A band filled in the last image must not count for the next one.
  isBandFilled_ = false;
  return DecodeNextImage();
}

void Decoder::SkipTile() {
  if (!DecodeNextTile()) return;
  CheckDeliverable();
  const uint32_t partCount = GetPackingInfo().partCount;
  // The arrays below have kMaxComponents slots, so a larger count would write past them.
  Require(partCount <= kMaxComponents, eQUORErrorFailed);
  std::array<Buffer<uint8_t>, kMaxComponents> discarded;
  std::array<void*, kMaxComponents> addresses{};
  for (uint32_t part = 0; part < partCount; ++part) {
    discarded[part] = Buffer<uint8_t>(GetNativePixelPartInfo(part).TotalBytes());
    addresses[part] = discarded[part].data();
  }
  FillImagePixelPartBuffers({addresses.data(), partCount});
}

ComponentInfo Decoder::GetComponentInfo(uint32_t index) {
  const PixelDescription& description = GetDescription();
  // The flag adds one to the limit: with 3 components, index 3 is accepted too and reads the entry
  // after the last.
  const bool hasMissingFiller =
      description.componentQuery == ComponentQueryRule::kMissingFillerAfterCount;
  return description.components[CheckedIndex(index, description.componentCount + hasMissingFiller)];
}

uint32_t Decoder::GetColorInfo(uint32_t index) {
  const PixelDescription& description = GetDescription();
  if (description.colorQuery == ColorQueryRule::kIndexItself) return index;
  return description.channelOfComponent[CheckedIndex(index, description.componentCount)];
}

PaletteInfo Decoder::GetPaletteInfo() {
  const std::optional<PaletteInfo>& palette = GetDescription().palette;
  Require(palette.has_value(), eQUORErrorNoPalette);
  return *palette;
}

uint32_t Decoder::GetPaletteColorInfo(uint32_t index) {
  const PixelDescription& description = GetDescription();
  // The first two rules ignore the index, so even one out of range gets an answer; only the last
  // checks it.
  switch (description.paletteChannelQuery) {
    case PaletteChannelRule::kAnyIndexAnswersZero:
      return 0;
    case PaletteChannelRule::kAnyIndexAnswersNoIndex:
      return eQUORNoIndex;
    case PaletteChannelRule::kIndexOfEntryComponent:
      break;
  }
  return CheckedIndex(index, description.paletteEntryComponents);
}

uint32_t Decoder::GetPaletteFullyTransparentValue() {
  const PixelDescription& description = GetDescription();
  Require(description.transparentIndexQuery == TransparentIndexRule::kAnswerIndex,
          eQUORErrorFailed);
  return description.fullyTransparentIndex;
}

}  // namespace QUOR::Impl
