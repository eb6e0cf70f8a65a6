/*
 * Drives the library's decoder through its exports and copies the results into buffers of the
 * caller's own. Opening makes the stream, then the options, then the decoder, each needed by the
 * last. After that, Allocate asks how large a part is, FillParts fills one buffer for each part,
 * and FillInBands repeats this band by band. The decoder keeps the position, so moving to the next
 * band or image changes what later queries and fills are about, even through const methods.
 */
#include "support/decoding.h"

#include <algorithm>

namespace QUOR::Test {

Decoding::Decoding(ByteSpan file, const Configure& configure) : ownStream_(file) {
  Open(ownStream_, configure);
}

Decoding::Decoding(MemoryStream& stream, const Configure& configure,
                   std::optional<QUORFormatCode> format) {
  // `ownStream_` stays unused here; the caller's stream is used in place and must outlive the
  // object.
  Open(stream, configure, format);
}

void Decoding::Open(MemoryStream& stream, const Configure& configure,
                    std::optional<QUORFormatCode> format) {
  stream_ = Make(stream.cached ? QUORLibCreateInputStream : QUORLibCreateInputStreamUncached,
                 QUORLibDestroyInputStream, &stream, stream.OfferedInputCallbacks());
  options_ = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
  // Has to come before the decoder is made from the options. An empty function would throw if
  // called.
  if (configure) configure(options_.get());
  if (format) {
    decoder_ = Make(QUORLibCreateDecoderForFormatType, QUORLibDestroyDecoder, stream_.get(),
                    options_.get(), QUORFormatType(*format));
  } else {
    decoder_ = Make(QUORLibCreateDecoder, QUORLibDestroyDecoder, stream_.get(), options_.get());
  }
}

ByteVector Decoding::Block(QUORError (*query)(Decoder*, const uint8_t**, uint32_t*)) const {
  const uint8_t* data = nullptr;
  const uint32_t size = Ask(query, &data);
  return {data, data + size};
}

std::optional<uint32_t> Decoding::Integer(QUORFormatType format, uint32_t key) const {
  uint32_t value = 0;
  // The answer tells whether the key was found, so a stored 0 comes back as 0 and not as nullopt.
  if (!Ask(QUORDecoderGetMetaDataIntegerValue, format, key, &value)) return std::nullopt;
  return value;
}

std::optional<ByteVector> Decoding::Blob(QUORFormatType format, uint32_t key) const {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!Ask(QUORDecoderGetMetaDataBlob, format, key, &data, &size)) return std::nullopt;
  return ByteVector(data, data + size);
}

PaletteInfo Decoding::Palette() const {
  PaletteInfo info;
  Check(QUORDecoderGetPaletteInfo(*this, &info.entryCount, &info.componentsPerEntry, &info.reserved,
                                  &info.componentDepths, &info.bitsPerComponent, &info.entries));
  return info;
}

std::vector<QUORComponentType> Decoding::ComponentTypes() const {
  std::vector<QUORComponentType> types;
  for (uint32_t i = 0, depth = 0; i < Ask(QUORDecoderGetComponentCount); ++i) {
    types.push_back(Ask<QUORComponentType>(QUORDecoderGetComponentInfo, i, &depth));
  }
  return types;
}

Image Decoding::Allocate(uint32_t part) const {
  Image image;
  const uint32_t* order = nullptr;
  const auto total =
      Ask<uint64_t>(QUORDecoderGetPixelPartInfoBigFilesSupported, part, &image.componentCount,
                    &order, &image.bitsPerPixel, &image.rowBytes);
  image.order.assign(order, order + image.componentCount);
  // A common depth of 8 with 4 bits a pixel gives 4.
  image.bitDepth = std::min(Ask(QUORDecoderGetCommonColorBitDepth), image.bitsPerPixel);
  image.bytes.assign(total, kUnwrittenPixel);

  const QUORDimension whole = Size();
  const auto rows = static_cast<uint32_t>(image.rowBytes == 0 ? 0 : total / image.rowBytes);
  const uint64_t packed = (uint64_t{whole.width} * image.bitsPerPixel + 7) / 8;
  // A part has the image's width if its rows are packed or padded to 4 bytes. For 10 pixels of 8
  // bits that is 10 or 12 bytes; rows of 5 bytes mean a part 5 pixels wide.
  const bool ownWidth = image.rowBytes == packed || image.rowBytes == (packed + 3) / 4 * 4;
  image.size = {
      ownWidth ? whole.width : static_cast<uint32_t>(image.rowBytes * 8 / image.bitsPerPixel),
      rows};
  return image;
}

std::vector<Image> Decoding::FillParts(uint32_t tile) const {
  // An answer of 0 parts still counts as one.
  const uint32_t count = std::max(Ask(QUORDecoderGetPackingInfo, nullptr), 1u);
  std::vector<Image> parts;
  std::vector<void*> buffers;
  uint8_t nothing = 0;
  for (uint32_t part = 0; part < count; ++part) {
    ByteVector& bytes = parts.emplace_back(Allocate(part)).bytes;
    // The pointers outlast the growth of `parts` only as long as moving an Image hands on its
    // bytes' storage. An empty part gets the address of a spare byte, so that no pointer is null.
    buffers.push_back(bytes.empty() ? &nothing : bytes.data());
  }
  Check(QUORDecoderFillPixelPartBuffers(*this, buffers.data(), count, tile));
  return parts;
}

Image Decoding::FillInBands(uint64_t budget) const {
  // Allocated before the budget is set, since afterwards the sizes are those of one band.
  Image whole = Allocate();
  Check(QUORDecoderSetMaxTileBufferSizeBigFilesSupported(*this, budget));
  do {
    QUORDimension size;
    const auto origin = Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
    const Image band = Fill();
    // Checked before the copy, which would otherwise run past the image. With rows of 40 bytes, a
    // band of 80 bytes at row 6 ends at 320, which fits an image of 10 rows.
    if (band.bytes.size() > budget ||
        origin.y * whole.rowBytes + band.bytes.size() > whole.bytes.size()) {
      throw std::runtime_error("a band exceeds its budget or its image");
    }
    std::ranges::copy(band.bytes, whole.Row(origin.y));
  } while (Ask(QUORDecoderDecodeNextTile));
  return whole;
}

QUORError CodeOfDecodingAll(ByteSpan file, const Configure& configure) {
  return CodeOf([&] {
    // Made inside the lambda, so that a failure to open is reported as well.
    const Decoding decoding(file, configure);
    do {
      decoding.FillParts();
    } while (decoding.NextImage());
  });
}

}  // namespace QUOR::Test
