/*
 * Turns an LMC document into pixels, one picture at a time: the composite, then each layer whose
 * rectangle is not empty. The constructor parses the whole structure, and DecodeNextImage merely
 * moves layer_, from which CurrentPicture builds a fresh LmcPicture on demand. The description,
 * the layout and the decoding start from that picture, so they agree on its components.
 * FillImagePixelPartBuffers goes component by component: an LmcChannelReader fetches a stored row,
 * an LmcSampleConverter converts it, and Interleave spreads it over the target.
 */
#include "formats/lmc/lmc_decoder.h"

#include <cstring>

#include "formats/lmc/lmc_channel_reader.h"
#include "formats/lmc/lmc_sample_converter.h"

namespace QUOR::Impl {
namespace {

LmcDocument Open(InputStream& stream) {
  LmcDocument document = ReadLmcDocument(stream);
  Require(!IsEmpty(document.header.size), eQUORErrorInvalidDimensions);
  return document;
}

// Gives the samples their places among `components` interleaved ones.
template <size_t kSampleBytes>
void Interleave(ByteView samples, uint8_t* to, size_t components) {
  // With three components of 16 bits, the sample at byte 2 goes to byte 6, behind the whole first
  // pixel.
  for (size_t i = 0; i < samples.size(); i += kSampleBytes) {
    std::memcpy(to + i * components, &samples[i], kSampleBytes);
  }
}

}  // namespace

const DecoderFormat kLmcFormat = {eQUORFormatLMC, {{{"4WLC"}}}, MakeDecoder<LmcDecoder>};

LmcDecoder::LmcDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatLMC),
      document_(Open(stream)),
      output_(options, document_.header) {
  description_.commonBitDepth = output_.bitDepth;
  description_.sourceBitDepth = static_cast<uint8_t>(document_.header.depth);
  // The palette is described whole even where the mode has none, as zeros.
  description_.palette = DescribePalette(document_.palette.data(), LmcDocument::kPaletteEntries);
  description_.ListPaletteChannels();
  const std::optional<uint8_t> transparent = document_.resources.transparentIndex;
  if (transparent) description_.paletteTransparency = eQUORTransparencySingleIndex;
  description_.fullyTransparentIndex = transparent ? uint32_t{*transparent} : eQUORNoIndex;
}

bool LmcDecoder::DecodeNextImage() {
  // A damaged layer throws while it is the current one, so the next call moves on from it.
  for (layer_ = layer_ ? *layer_ + 1 : 0; IsOnLayer(); ++*layer_) {
    // An inverted rectangle makes Size() throw here, while one without area is passed over.
    if (!IsEmpty(CurrentLayerRecord().Size())) return true;
  }
  return false;
}

const LmcLayerRecord& LmcDecoder::CurrentLayerRecord() const {
  Require(IsOnLayer(), eQUORErrorLayerNotFound);
  return document_.layers[*layer_];
}

LmcPicture LmcDecoder::CurrentPicture() const {
  // Asks layer_ rather than IsOnLayer(), so that past the last layer this throws instead of
  // falling back to the composite.
  return layer_ ? LmcPicture::OfLayer(document_.header, CurrentLayerRecord(), output_)
                : LmcPicture::OfComposite(document_, output_);
}

PixelLayout LmcDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, GetPackingInfo().partCount);
  const LmcPicture picture = CurrentPicture();
  const uint32_t components = output_.planar ? 1 : picture.ComponentCount();
  PixelLayout layout = PixelLayout::Packed(picture.size, components, output_.bitDepth);
  // Channels of single bits are interleaved a byte at a time.
  layout.rowBytes = PixelLayout::Packed(picture.size, 1, output_.bitDepth).rowBytes * components;
  return layout;
}

void LmcDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  const LmcPicture picture = CurrentPicture();
  const PixelLayout part = GetNativePixelPartInfo(0);
  if (output_.planar) {
    // Planes are handed out just for stored components. An RGB document with 2 channels yields at
    // most 2 planes, while interleaved output still has its 3 components.
    Require(buffers.size() <= std::min(picture.ComponentCount(), picture.storedComponents),
            eQUORErrorInvalidArgument);
    for (uint32_t k = 0; k < buffers.size(); ++k) {
      DecodeComponent(picture, picture.components[k], part, buffers[k]);
    }
    return;
  }
  uint8_t* const pixels = buffers.Only();
  for (uint32_t k = 0; k < picture.ComponentCount(); ++k) {
    // Component 2 starts at byte 4 of the pixel at 16 bits, and at byte 2 with 8 bits or fewer.
    DecodeComponent(picture, picture.components[k], part,
                    pixels + k * CeilDivide(part.bitDepth, 8));
  }
}

void LmcDecoder::DecodeComponent(const LmcPicture& picture, const LmcComponent& component,
                                 const PixelLayout& part, uint8_t* firstSample) {
  const uint32_t height = picture.size.height;
  LmcSampleConverter converter(picture, component, document_.header.depth, output_.bitDepth);
  const std::span<uint8_t> stored = converter.StoredRow();

  // The composite has one image data header for all channels, a layer one for each.
  LmcImageData layerData;
  // Declared after layerData, to which the reader keeps a reference, so that it is destroyed
  // first.
  std::optional<LmcChannelReader> reader;
  if (component.channel && layer_) {
    const uint64_t offset = CurrentLayerRecord().channels[*component.channel].offset;
    layerData = ReadImageDataHeader(stream_, offset, height);
    // The row table read here covers this channel alone, so the reader counts it as channel 0.
    reader.emplace(stream_, layerData, 0, height, stored.size());
  } else if (component.channel) {
    reader.emplace(stream_, document_.composite, *component.channel, height, stored.size());
  }

  const auto interleave = part.bitDepth == 16 ? Interleave<2> : Interleave<1>;
  for (uint32_t y = 0; y < height; ++y) {
    // Without a reader the converter is told that no stored bytes came. Otherwise it learns how
    // many did, since a PackBits row may end early.
    const ByteView samples = converter.Convert(reader ? reader->ReadRow(stored.data()) : 0);
    interleave(samples, firstSample + y * part.rowBytes, part.componentCount);
  }
}

QUORColorSpace LmcDecoder::ColorSpace() const {
  switch (document_.header.mode) {
    case LmcColorMode::kIndexed:  // The palette is the composite's alone.
      return output_.expandPalette && !IsOnLayer() ? eQUORColorSpaceRGB : eQUORColorSpaceIndexed;
    case LmcColorMode::kRGB:
      return eQUORColorSpaceRGB;
    case LmcColorMode::kCMYK:
      return eQUORColorSpaceCMYK;
    case LmcColorMode::kLab:
      return eQUORColorSpaceLab;
    default:
      return eQUORColorSpaceGrey;
  }
}

// The composite and each layer have components of their own.
const PixelDescription& LmcDecoder::GetDescription() {
  const LmcPicture picture = CurrentPicture();
  // The description is reused from picture to picture, so the count starts over.
  description_.componentCount = 0;
  for (uint32_t k = 0; k < picture.ComponentCount(); ++k) {
    description_.SetComponent(k, {output_.bitDepth, picture.components[k].type});
  }
  description_.colorSpace = ColorSpace();
  // Relies on the color space set just above, and on the order of the tests. An indexed picture
  // with alpha reports palette transparency even on a layer, whereas a composite with an expanded
  // palette counts as RGB by now and reports merged transparency.
  description_.transparency = !picture.hasAlpha ? eQUORTransparencyNone
                              : description_.colorSpace == eQUORColorSpaceIndexed
                                  ? eQUORTransparencyPalette
                              : layer_ ? eQUORTransparencyAssociated
                                       : eQUORTransparencyMerged;
  description_.packing = output_.planar ? PackingInfo{eQUORPackingPlanar, picture.ComponentCount()}
                                        : kOneInterleavedPart;
  description_.hasPalette = !layer_ && document_.header.mode == LmcColorMode::kIndexed;
  return description_;
}

}  // namespace QUOR::Impl
