/*
 * Decodes the images of an icns file one after another, either converted to interleaved colours
 * with optional alpha or as separate planes. The container finds the elements; each new one sets
 * type_, from which Describe derives the description together with the host's options, so it has
 * to run after every change of image. On a fill, ReadPlanes supplies the indices or colours and
 * GetMask the alpha, and for converted output the two Write methods merge them into one buffer.
 */
#include "formats/icns/icns_decoder.h"

#include "base/byte_reader.h"
#include "imaging/color_table.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kColorPlanes = 3;

IcnsContainer Open(InputStream& stream, const DecodeOptions& options) {
  // The options are checked before the container reads from the stream.
  options.RequireInterleaved();
  return IcnsContainer(stream);
}

// Red, green and blue, one after the other. No run reaches from one plane into the next.
Bytes DecodeRlePlanes(ByteReader in, size_t planeBytes) {
  constexpr uint32_t kFirstRepeat = 0x80;
  constexpr uint32_t kShortestRepeat = 3;
  Bytes planes(kColorPlanes * planeBytes);
  for (size_t next = 0; next < planes.size();) {
    const uint32_t control = in.U8();
    const bool repeats = control >= kFirstRepeat;
    // A control of 0x85 repeats the next byte 0x85 - 0x80 + 3 = 8 times, and 0x04 announces 5
    // plain bytes. The count is cut at the end of the plane: with planes of 256 bytes, a run of 10
    // that starts at 250 yields 6. For empty planes the loop does not run, so the remainder has no
    // zero divisor.
    const size_t count =
        std::min<size_t>(repeats ? control - kFirstRepeat + kShortestRepeat : control + 1,
                         planeBytes - next % planeBytes);
    if (repeats) {
      std::fill_n(&planes[next], count, in.U8());
    } else {
      std::ranges::copy(in.Take(count), &planes[next]);
    }
    next += count;
  }
  return planes;
}

}  // namespace

const DecoderFormat kIcnsFormat = {eQUORFormatICNS, {{{"icns"}}}, MakeDecoder<IcnsDecoder>};

IcnsDecoder::IcnsDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatICNS),
      container_(Open(stream, options)),
      element_(container_.NextImage().value_or(IcnsElement{})),
      type_(&FindIcnsImageType(element_.Type())),
      converts_(options.AsksForConversion()),
      dropsAlpha_(options.DropsAlpha()) {
  Describe();
}

bool IcnsDecoder::DecodeNextImage() {
  const std::optional<IcnsElement> next = container_.NextImage();
  // After the last image the current one stays described and can still be read.
  if (!next) return false;
  element_ = *next;
  type_ = &FindIcnsImageType(element_.Type());
  Describe();
  return true;
}

// Unconverted, each component is a part of its own, and indices are followed by their mask.
void IcnsDecoder::Describe() {
  if (DeliversIndices()) {
    description_ = {};
    description_.SetComponent(0, {type_->BitDepth(), eQUORComponentIndex});
    description_.SetComponent(1, {1, eQUORComponentAlpha});
    description_.colorSpace = eQUORColorSpaceIndexed;
  } else {
    description_ = PixelDescription::Colors(
        kColorPlanes, 8, dropsAlpha_ ? std::nullopt : std::optional(eQUORComponentAlpha));
  }
  description_.commonBitDepth = converts_ ? 8 : type_->BitDepth();
  description_.sourceBitDepth = static_cast<uint8_t>(type_->kind);
  if (!dropsAlpha_) description_.transparency = eQUORTransparencyAlpha;
  // With one part for each component, a part's number is also its component's, which
  // GetNativePixelPartInfo relies on.
  if (!converts_) description_.packing = {eQUORPackingPlanar, description_.componentCount};

  description_.hasPalette = type_->HasPalette();
  description_.palette = std::nullopt;
  if (description_.hasPalette) {
    const ByteView palette = type_->Palette();
    description_.palette = DescribePalette(
        palette.data(), static_cast<uint32_t>(palette.size() / kRgbEntryComponents));
  }
  description_.ListPaletteChannels();
  // No entry is reported as the fully transparent one: the query fails, rather than answering
  // that there is none as the formats without transparent entries do.
  description_.transparentIndexQuery = TransparentIndexRule::kRefuse;
}

PixelLayout IcnsDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, GetPackingInfo().partCount);
  return converts_ ? PixelLayout::Packed(GetNativeImageSize(), GetComponentCount())
                   : PixelLayout::Packed(GetNativeImageSize(), 1, GetComponentInfo(part).bitDepth);
}

void IcnsDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  const uint32_t partCount = GetPackingInfo().partCount;
  Require(buffers.size() >= partCount, eQUORErrorInvalidArgument);
  // An image without pixels needs no data, and the buffers stay untouched.
  if (type_->PixelCount() == 0) return;

  const Bytes planes = ReadPlanes();
  if (converts_) {
    WriteColors(planes, buffers[0]);
    // Alpha goes in after the colours, since expanding a palette may write the fourth component
    // too.
    if (!dropsAlpha_) WriteAlpha(GetMask(), buffers[0]);
    return;
  }
  // The mask is the last part. With four parts and 768 bytes of planes, each of the three colours
  // gets 256; with two parts, the indices get all the bytes.
  const uint32_t maskPart = partCount - 1;
  const size_t planeBytes = planes.size() / maskPart;
  for (uint32_t part = 0; part < maskPart; ++part) {
    std::copy_n(&planes[part * planeBytes], planeBytes, buffers[part]);
  }
  std::ranges::copy(GetMask(), buffers[maskPart]);
}

// One plane of packed indices, or three of colours.
Bytes IcnsDecoder::ReadPlanes() {
  // Rows are packed without gaps: 32 by 32 pixels of 4 bits take 512 bytes.
  const uint32_t planeBytes = type_->PixelCount() * type_->BitDepth() / 8;
  if (type_->HasPalette()) return container_.Read(element_, 0, planeBytes);

  // The length of the runs is not known beforehand, so the whole element is read.
  const Bytes runs = container_.Read(element_, 0, element_.size);
  ByteReader in(runs);
  in.Skip(type_->prefixBytes);
  return DecodeRlePlanes(in, planeBytes);
}

Bytes IcnsDecoder::GetMask() {
  const uint32_t maskBytes = type_->PixelCount() * type_->MaskBitDepth() / 8;
  const std::optional<IcnsElement> holder = container_.FindMask(type_->MaskType());
  // Without a mask the image is opaque, as set bits mean full alpha at any depth.
  if (!holder) return Bytes(maskBytes, 0xFF);
  // A 1-bit mask follows the 1-bit image, which is as large.
  return container_.Read(*holder, type_->HasPalette() ? maskBytes : 0, maskBytes);
}

void IcnsDecoder::WriteColors(ByteView planes, uint8_t* pixels) {
  const size_t count = type_->PixelCount();
  const uint32_t components = GetComponentCount();
  if (type_->HasPalette()) {
    Buffer<uint8_t> indices(count);
    UnpackSamples(planes.data(), type_->BitDepth(), indices.data(), count);
    return ColorTable(type_->Palette(), components).Expand(indices.data(), pixels, count);
  }
  // Planes become pixels: with 256 pixels, the green of pixel 5 comes from planes[261]. A fourth
  // component is left for WriteAlpha.
  for (size_t i = 0; i < count; ++i) {
    for (uint32_t c = 0; c < kColorPlanes; ++c) pixels[i * components + c] = planes[c * count + i];
  }
}

void IcnsDecoder::WriteAlpha(ByteView mask, uint8_t* pixels) const {
  Buffer<uint8_t> samples(type_->PixelCount());
  UnpackSamples(mask.data(), type_->MaskBitDepth(), samples.data(), samples.size());
  // The mask of a palette image unpacks to 0 or 1 and is stretched to 0 or 255; other masks are
  // used as they are.
  const uint8_t scale = type_->HasPalette() ? 0xFF : 1;
  // The fixed step of four holds because this is called only when alpha is kept, next to three
  // colours.
  for (size_t i = 0; i < samples.size(); ++i) pixels[4 * i + 3] = samples[i] * scale;
}

}  // namespace QUOR::Impl
