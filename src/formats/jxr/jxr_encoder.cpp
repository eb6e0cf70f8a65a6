/*
 * Turns one buffer of host pixels into a complete JXR file. The setters check and store the
 * description of the image, and nothing is combined until WritePixelPartBuffers, so they must all
 * come before it. That call resolves the layout, chooses a pixel format of the file, converts the
 * samples if the format needs it, and leaves the coding to WriteJXRFile.
 */
#include "formats/jxr/jxr_encoder.h"

#include <algorithm>

#include "base/byte_order.h"
#include "formats/jxr/jxr_writer.h"

namespace QUOR::Impl {
namespace {

// One of the file's pixel formats, and how the host's samples get there.
struct Conversion {
  // CMYK samples are stored as their complement, so an 8-bit 0 becomes 255.
  bool Inverts() const { return pixels == JXRPixels::kCmyk; }

  JXRPixels pixels;
  bool exchangesRedAndBlue = false;
};

bool SuitsColorSpace(uint32_t componentCount, QUORColorSpace colorSpace) {
  if (colorSpace == eQUORColorSpaceGrey) return componentCount == 1;
  // Four components are colours with alpha in RGB and the four inks in CMYK. Three are for RGB
  // alone.
  return componentCount == 4 || (componentCount == 3 && colorSpace == eQUORColorSpaceRGB);
}

Conversion ChooseConversion(const PixelLayout& layout, QUORColorSpace colorSpace) {
  Require(layout.bitDepth == 8 || layout.bitDepth == 16, eQUORErrorUnsupportedFormat);
  if (colorSpace == eQUORColorSpaceGrey) return {JXRPixels::kGrey};
  if (colorSpace == eQUORColorSpaceCMYK) return {JXRPixels::kCmyk};

  const auto colorsAreIn = [&](const ComponentOrder& order) {
    return std::equal(order.begin(), order.begin() + 3, layout.order.begin());
  };
  const bool redFirst = colorsAreIn(kNaturalOrder);
  const bool blueFirst = colorsAreIn(kBlueFirstOrder);
  const bool hasAlpha = layout.componentCount == 4;
  // The 16-bit formats exist only with red first, so blue-first pixels are exchanged.
  if (layout.bitDepth == 16) return {hasAlpha ? JXRPixels::kWithAlpha : JXRPixels::kRgb, blueFirst};
  // The 8-bit format with alpha is BGRA, so here it is the red-first pixels that are exchanged.
  if (hasAlpha) return {JXRPixels::kWithAlpha, redFirst};
  // Without alpha, 8-bit pixels have a format for either order and need no exchange.
  Require(redFirst || blueFirst, eQUORErrorUnsupportedFormat);
  return {redFirst ? JXRPixels::kRgb : JXRPixels::kBgr};
}

// Writes rows without padding, low byte first.
template <class Sample>
void Convert(const PixelView& source, Conversion conversion, uint8_t* to) {
  // Exchanging the first and third places undoes itself, so one table serves both directions.
  const ComponentOrder& places = conversion.exchangesRedAndBlue ? kBlueFirstOrder : kNaturalOrder;
  const auto flippedBits = static_cast<Sample>(conversion.Inverts() ? ~0 : 0);
  const PixelLayout layout = source.layout;
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    // Each row is looked up afresh, which skips the host's padding, while the output simply runs
    // on.
    const uint8_t* pixel = source.Row(y);
    for (uint32_t x = 0; x < layout.size.width; ++x, pixel += layout.BytesPerPixel()) {
      for (uint32_t c = 0; c < layout.componentCount; ++c, to += sizeof(Sample)) {
        // A 16-bit 0x1234 is written as 34 12, and inverted for CMYK as CB ED.
        StoreLE<Sample>(to, LoadBE<Sample>(pixel + places[c] * sizeof(Sample)) ^ flippedBits);
      }
    }
  }
}

}  // namespace

void JXREncoder::SetColorSpace(QUORColorSpace colorSpace) {
  Require(colorSpace == eQUORColorSpaceRGB || colorSpace == eQUORColorSpaceCMYK ||
              colorSpace == eQUORColorSpaceGrey,
          eQUORErrorUnsupportedColorSpace);
  colorSpace_ = colorSpace;
}

void JXREncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  Require(part == 0 && info.componentCount <= 4, eQUORErrorInvalidArgument);
  hostLayout_ = HostLayout(info);
}

void JXREncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const PixelLayout layout = hostLayout_.ResolveStrictly(size_, bitDepth_);
  Require(SuitsColorSpace(layout.componentCount, colorSpace_), eQUORErrorUnsupportedFormat);
  PixelView image = {layout, buffers.Only()};
  const Conversion conversion = ChooseConversion(layout, colorSpace_);
  // The writer moves about in the file, so a stream that cannot seek is refused before any
  // conversion.
  stream_.RequireSeek();

  // Declared out here because the image may point into it until the file is written.
  Buffer<uint8_t> converted;
  // 16-bit samples always need their bytes swapped. 8-bit ones that already suit the format go to
  // the writer straight from the host's buffer.
  if (bitDepth_ == 16 || conversion.exchangesRedAndBlue || conversion.Inverts()) {
    const PixelLayout packed = layout.Resized(size_);
    converted = Buffer<uint8_t>(packed.TotalBytes());
    (bitDepth_ == 16 ? Convert<uint16_t> : Convert<uint8_t>)(image, conversion, converted.data());
    image = {packed, converted.data()};
  }
  WriteJXRFile(stream_, image, conversion.pixels, options_);
  stream_.Flush();
}

}  // namespace QUOR::Impl
