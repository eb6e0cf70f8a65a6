#pragma once

#include <optional>

#include "base/buffer.h"
#include "core/decode_options.h"
#include "core/input_stream.h"
#include "core/pixel_description.h"
#include "core/pixel_parts.h"

namespace QUOR::Impl {

struct Resolution {
  // What a format answers when the file has none.
  static constexpr Resolution Default() { return {eQUORResolutionPerInch, 72.0, 72.0, false}; }

  QUORResolutionUnit unit;
  double x;
  double y;
  bool present = true;
};

// The tile budget that means "no limit".
constexpr uint64_t kUnlimitedBudget = UINT64_MAX;

// The tile that a format without tiles of its own reports, whatever the size of its image.
constexpr QUORDimension kNominalTileSize = {100, 100};

// A format's decoder describes and delivers its image as it is stored ("native"); this base holds
// it to the maximum dimensions and turns it, and answers the description queries from the format's
// `PixelDescription`. The other defaults say "nothing of the kind here".
class Decoder : public QUORBase {
 public:
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  virtual ~Decoder() = default;

  QUORFormatType GetFormatType() const { return format_; }
  QUORDimension GetImageSize();
  PixelPartInfo GetPixelPartInfo(uint32_t part);
  void FillPixelPartBuffers(TargetBuffers buffers, uint32_t tile);
  bool SetMaxTileBufferSize(uint64_t bytes);
  // The walk of the host: each call moves to the next band or image, whether or not the host has
  // filled the current one. They answer how many bands are left (0 for none) and whether there is
  // a next image.
  uint32_t NextTile();
  bool NextImage();

  virtual QUORDimension GetNativeImageSize() = 0;
  // Exactly what the next fill writes into this part's buffer: the size is that of the current
  // band, or the target size.
  virtual PixelLayout GetNativePixelPartInfo(uint32_t part) = 0;
  virtual void FillImagePixelPartBuffers(TargetBuffers buffers) = 0;
  // Tiles are counted from 1 here. Animations take the number for a frame's.
  virtual void FillTilePixelPartBuffers(TargetBuffers buffers, uint32_t /*tileNumber*/) {
    FillImagePixelPartBuffers(buffers);
  }

  // What the description queries answer from. A format whose description can change under it
  // between images, or that refuses to answer in some state, says so here.
  virtual const PixelDescription& GetDescription() { return description_; }
  uint32_t GetComponentCount() { return GetDescription().componentCount; }
  uint32_t GetCommonColorBitDepth() { return GetDescription().commonBitDepth; }
  uint8_t GetSourceBitDepth() { return GetDescription().sourceBitDepth; }
  ComponentInfo GetComponentInfo(uint32_t index);
  uint32_t GetColorInfo(uint32_t index);
  QUORColorSpace GetColorSpace() { return GetDescription().colorSpace; }
  QUORTransparencyType GetTransparencyType() { return GetDescription().transparency; }
  PackingInfo GetPackingInfo() { return GetDescription().packing; }

  virtual Resolution GetImageResolution() { ThrowQUORError(eQUORErrorNotImplemented); }
  virtual bool GetDirectDecode(QUORFormatType /*format*/) { return false; }

  virtual bool SetNativeMaxTileBufferSize(uint64_t /*bytes*/) { return false; }
  virtual TileInfoPair GetTileInfo() { return {.size = kNominalTileSize}; }
  // Called after the current band was filled, or passed over by `SkipTile`: answers whether a
  // band with rows follows, and makes it the current one.
  virtual bool DecodeNextTile() { return false; }
  // Passes over the current band, which the host has not filled. Most formats read their bands in
  // order and advance only through fills; for them DecodeNextTile, asked before the fill, answers
  // whether the band has rows, and the band is read into a buffer of its own. A format that finds
  // its bands by number needs nothing of the kind.
  virtual void SkipTile();
  // What the host is told after a true DecodeNextTile. Most formats only say that there are more.
  virtual uint32_t GetRemainingTileCount() { return 1; }
  virtual bool DecodeNextImage() { return false; }

  bool HasPalettedComponent() { return GetDescription().hasPalette; }
  PaletteInfo GetPaletteInfo();
  uint32_t GetPaletteColorInfo(uint32_t index);
  QUORTransparencyType GetPaletteTransparencyType() { return GetDescription().paletteTransparency; }
  uint32_t GetPaletteFullyTransparentValue();

  virtual ByteView GetICCProfile() { return {}; }
  virtual ByteView GetXMPData() { return {}; }
  virtual ByteView GetIPTCData() { return {}; }
  virtual ByteView GetEXIF_1_Data() { return {}; }
  virtual ByteView GetEXIF_3_Data() { return {}; }

  virtual std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType, uint32_t /*key*/) {
    return std::nullopt;
  }
  virtual std::optional<ByteView> GetMetaDataBlob(QUORFormatType, uint32_t /*key*/) {
    return std::nullopt;
  }
  virtual std::optional<ByteView> GetMetaDataBlobAtIndex(QUORFormatType, uint32_t /*key*/,
                                                         uint32_t /*index*/) {
    return std::nullopt;
  }
  // Answers with the size of the portion that it wrote, or with nothing after the last.
  virtual std::optional<uint32_t> GetMetaDataBlobClientBuffer(QUORFormatType, uint32_t /*key*/,
                                                              uint32_t /*index*/,
                                                              std::span<uint8_t> /*buffer*/) {
    return std::nullopt;
  }

 protected:
  Decoder(InputStream& stream, DecodeOptions& options, QUORFormatType format)
      : stream_(stream), options_(options), targetSize_(options.resampling), format_(format) {}

  bool FitsMaxDimensions();
  void CheckMaxDimensions() { Require(FitsMaxDimensions(), eQUORErrorInvalidDimensions); }

  InputStream& stream_;
  DecodeOptions& options_;
  const TargetSize targetSize_;  // As it was at creation.
  QUORFormatType format_;
  PixelDescription description_;

 private:
  void CheckDeliverable();
  void FillNative(TargetBuffers buffers, uint32_t tile);
  void FillTurned(TargetBuffers buffers, uint32_t tile);

  std::array<ComponentOrder, kMaxComponents> reportedOrders_;  // The host keeps pointers to these.
  bool isBandFilled_ = false;  // Since the last move to a band or an image.
};

// Answers `index` if it is below `count`, and otherwise throws eQUORErrorInvalidArgument.
inline uint32_t CheckedIndex(uint32_t index, uint32_t count) {
  Require(index < count, eQUORErrorInvalidArgument);
  return index;
}

}  // namespace QUOR::Impl
