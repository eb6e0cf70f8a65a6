#pragma once

// Decoding through the exports. Whatever fails throws CallFailed.

#include <functional>
#include <optional>

#include "support/host.h"
#include "support/image.h"

namespace QUOR::Test {

using Configure = std::function<void(DecodeOptions*)>;

// What a buffer holds before a fill.
constexpr uint8_t kUnwrittenPixel = 0xAB;

// A decoder with its stream and options. It converts to Decoder*, to be passed to the exports.
class Decoding {
 public:
  // The file must outlive the object.
  explicit Decoding(ByteSpan file, const Configure& configure = {});
  // Over a stream that the test has prepared, or wants to look at; by the format's code if given,
  // rather than sniffed.
  explicit Decoding(MemoryStream& stream, const Configure& configure = {},
                    std::optional<QUORFormatCode> format = {});
  Decoding(const Decoding&) = delete;

  operator Decoder*() const { return decoder_.get(); }

  // Calls query(decoder, arguments..., &value): Ask(QUORDecoderGetColorSpace).
  template <class Value = uint32_t, class Query, class... Arguments>
  Value Ask(Query query, Arguments... arguments) const {
    Value value{};
    Check(query(decoder_.get(), arguments..., &value));
    return value;
  }
  QUORDimension Size() const { return Ask<QUORDimension>(QUORDecoderGetImageSize); }
  // Block(QUORDecoderGetICCProfile).
  ByteVector Block(QUORError (*query)(Decoder*, const uint8_t**, uint32_t*)) const;
  std::optional<uint32_t> Integer(QUORFormatType format, uint32_t key) const;
  std::optional<ByteVector> Blob(QUORFormatType format, uint32_t key) const;
  PaletteInfo Palette() const;
  // The type of each component.
  std::vector<QUORComponentType> ComponentTypes() const;

  // A buffer for the next fill. The exports do not say how wide a resampled part is, so its width
  // is taken from the row bytes whenever the image's own cannot be meant.
  Image Allocate(uint32_t part = 0) const;
  // The image or the current band: all of its parts, or the only one.
  std::vector<Image> FillParts(uint32_t tile = eQUORWholeImage) const;
  Image Fill(uint32_t tile = eQUORWholeImage) const { return std::move(FillParts(tile).at(0)); }
  // The whole first part, put together from bands of at most `budget` bytes.
  Image FillInBands(uint64_t budget) const;
  bool NextImage() const { return Ask<uint8_t>(QUORDecoderDecodeNextImage) != 0; }

 private:
  void Open(MemoryStream& stream, const Configure& configure,
            std::optional<QUORFormatCode> format = {});

  MemoryStream ownStream_;
  Handle<InputStream> stream_{nullptr, nullptr};
  Handle<DecodeOptions> options_{nullptr, nullptr};
  Handle<Decoder> decoder_{nullptr, nullptr};
};

inline Image Decode(ByteSpan file, const Configure& configure = {}) {
  return Decoding(file, configure).Fill();
}

// The first failure on the way through all images of a file.
QUORError CodeOfDecodingAll(ByteSpan file, const Configure& configure = {});

}  // namespace QUOR::Test
