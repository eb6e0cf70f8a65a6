#pragma once

#include <optional>

#include "base/buffer.h"
#include "core/output_stream.h"
#include "core/pixel_parts.h"
#include "core/target_size.h"
#include "quor/encoder.h"

namespace QUOR::Impl {

class ProgressNotifier {
 public:
  ProgressNotifier() = default;
  ProgressNotifier(void* context, QUORProgressCallback callback)
      : context_(context), callback_(callback) {}

  // Answers false if the host wants the encoder to stop.
  bool Notify(uint32_t done, uint32_t total) const {
    return callback_.progress == nullptr || callback_.progress(context_, done, total);
  }

 private:
  void* context_ = nullptr;
  QUORProgressCallback callback_;
};

struct PrivateChunk {
  const char* name;
  uint8_t prefixSize;
  uint32_t level;
  ByteView data;
};

// A format's encoder overrides what the format has a use for. Enumerations and views come from the
// host: the former may hold any number, and the latter are good only during the call.
class Encoder {
 public:
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  virtual ~Encoder() = default;

  QUORFormatType GetFormatType() const { return format_; }
  void RegisterProgressCallback(void* context, QUORProgressCallback callback) {
    progress_ = {context, callback};
  }

  virtual void SetImageSize(QUORDimension size) = 0;
  virtual void SetCommonColorBitDepth(uint32_t bitDepth) = 0;
  virtual void SetImageResampling(const TargetSize&) { NotImplemented(); }
  virtual void SetColorSpace(QUORColorSpace) { NotImplemented(); }
  virtual void SetTransparencyType(QUORTransparencyType) {}
  virtual void SetImageResolution(QUORResolutionUnit, double /*x*/, double /*y*/) {
    NotImplemented();
  }
  virtual void SetPaletteInfo(const PaletteInfo&) { NotImplemented(); }
  virtual void SetPaletteTransparencyType(QUORTransparencyType) { NotImplemented(); }
  virtual void SetPaletteFullyTransparentIndex(uint32_t) { NotImplemented(); }
  virtual void SetPixelPartInfo(uint32_t /*part*/, const PixelPartInfo&) { NotImplemented(); }
  virtual void SetTileInfo(const TileInfoPair&, uint8_t /*flag*/) { NotImplemented(); }

  virtual void SetICCProfile(ByteView) { NotImplemented(); }
  virtual void SetXMPData(ByteView) { NotImplemented(); }
  virtual void SetIPTCData(ByteView) { NotImplemented(); }
  virtual void SetEXIF_1_Data(ByteView) { NotImplemented(); }
  virtual void SetEXIF_3_Data(ByteView) { NotImplemented(); }
  virtual void SetMetaDataIntegerValue(QUORFormatType, uint32_t /*key*/, uint32_t /*value*/) {
    NotImplemented();
  }
  virtual void SetMetaDataBlob(QUORFormatType, uint32_t /*key*/, ByteView) { NotImplemented(); }
  virtual void WritePrivateChunk(const PrivateChunk&) { NotImplemented(); }

  virtual void WritePixelPartBuffers(SourceBuffers buffers) = 0;
  virtual void EncodeNextImage() { NotImplemented(); }
  virtual void WriteHeader() { NotImplemented(); }
  virtual void EncodeNRows(SourceBuffers, uint32_t /*first*/, uint32_t /*second*/) {
    NotImplemented();
  }
  virtual void FinishEncoding() { NotImplemented(); }

 protected:
  explicit Encoder(QUORFormatType format) : format_(format) {}

  [[noreturn]] static void NotImplemented() { ThrowQUORError(eQUORErrorNotImplemented); }

  // Answers with the pixels to encode: the source, or if targetSize_ applies a resampled copy in
  // the natural order, without filler or padding, that lives until the next call.
  PixelView ResampleSourceIfNeeded(const PixelView& source, AlphaFiltering alpha);

  ProgressNotifier progress_;
  TargetSize targetSize_;

 private:
  QUORFormatType format_;
  Buffer<uint8_t> resampled_;
};

// What SetPixelPartInfo said of the host's buffer, kept until size and depth are known too. Every
// encoder reads the host's pixels by a layout that one of the two Resolve functions gave, so
// their checks are all that stands between a short buffer and a read beyond it.
struct HostLayout {
  // Nothing described: the host has not said where its pixels are, nor how many bytes it has.
  HostLayout() = default;
  // Throws eQUORErrorInvalidArgument for more than kMaxComponents.
  explicit HostLayout(const PixelPartInfo& info);

  bool IsDescribed() const { return totalBytes.has_value(); }

  // The layout to read the host's pixels by: of `components` components, which the host may have
  // described fewer or more of. Bits per pixel and row bytes of 0 mean no filler and no padding.
  // Throws eQUORErrorInvalidState if nothing was described, and eQUORErrorInvalidArgument if the
  // layout would lead outside a pixel or a row, or its rows outside the host's bytes.
  PixelLayout Resolve(QUORDimension size, uint32_t components, uint32_t bitDepth) const;
  // For encoders that insist on a full description: a size, row bytes, and pixels without filler.
  // Throws eQUORErrorFailed for anything less, and otherwise as Resolve does. The order is passed
  // on unchecked.
  PixelLayout ResolveStrictly(QUORDimension size, uint32_t bitDepth) const;

  uint32_t componentCount = 0;
  uint32_t bitsPerPixel = 0;
  uint64_t rowBytes = 0;
  ComponentOrder order = kNaturalOrder;
  std::optional<uint64_t> totalBytes;

 private:
  void RequireDescribed() const { Require(IsDescribed(), eQUORErrorInvalidState); }
  void RequireCovered(const PixelLayout& layout) const;
};

}  // namespace QUOR::Impl
