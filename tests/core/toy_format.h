/*
 * Reads and writes uncompressed pixels behind a 13-byte header, with a format entry that ties the
 * decoder to its signature. The decoder's constructor consumes the header and settles the layout,
 * so the stream stands at the first row when the pixels are asked for. The encoder only stores its
 * settings until the pixels arrive, then writes header and rows in one pass, so its setters must
 * be called first.
 */
#pragma once

// The smallest format that exercises the core: "TOY", width, height, components and bit depth, then
// the rows, each with one byte of padding.

#include "base/byte_reader.h"
#include "core/decoder_factory.h"
#include "core/encoder.h"

namespace QUOR::Impl {

class ToyDecoder final : public Decoder {
 public:
  ToyDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return layout_.size; }
  // The rows are read in a single call, so any limited budget is declined.
  bool SetNativeMaxTileBufferSize(uint64_t bytes) override { return bytes == kUnlimitedBudget; }

  PixelLayout GetNativePixelPartInfo(uint32_t part) override {
    CheckedIndex(part, 1);
    return targetSize_.Delivered(layout_);
  }

  void FillImagePixelPartBuffers(TargetBuffers buffers) override {
    targetSize_.Deliver(layout_, buffers.Only(), [&](uint8_t* pixels) {
      stream_.ReadExact(pixels, layout_.TotalBytes(), eQUORErrorEndOfData);
    });
  }

 private:
  PixelLayout layout_;
};

inline constexpr DecoderFormat kToyFormat = {.code = QUORFormatCode{0x544F5900},
                                             .signatures = {{{"TOY"}}},
                                             .createDecoder = MakeDecoder<ToyDecoder>};

inline ToyDecoder::ToyDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, kToyFormat.code) {
  const auto header = stream.ReadArray<13>();
  ByteReader in(header);
  in.Skip(3);
  // Braces evaluate from left to right, so the width is read before the height. Function arguments
  // have no such order, so components must be read before the call to Packed.
  const QUORDimension size{in.U32LE(), in.U32LE()};
  const uint32_t components = in.U8();
  layout_ = PixelLayout::Packed(size, components, in.U8());
  // Counts the padding byte: 5 pixels of three 8-bit components take 15 bytes, and 16 with it.
  ++layout_.rowBytes;
  description_ = PixelDescription::Colors(components, layout_.bitDepth);
  description_.sourceBitDepth = static_cast<uint8_t>(layout_.bitDepth);
}

struct ToyEncodeOptions {};

class ToyEncoder final : public Encoder {
 public:
  explicit ToyEncoder(OutputStream& stream) : Encoder(kToyFormat.code), stream_(stream) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override { bitDepth_ = bitDepth; }
  void SetImageResampling(const TargetSize& target) override { targetSize_ = target; }
  void SetTransparencyType(QUORTransparencyType) override { alpha_ = AlphaFiltering::kOnWhite; }
  void SetPixelPartInfo(uint32_t, const PixelPartInfo& info) override { host_ = HostLayout(info); }

  void WritePixelPartBuffers(SourceBuffers buffers) override {
    const PixelView image = ResampleSourceIfNeeded(
        {host_.Resolve(size_, host_.componentCount, bitDepth_), buffers.Only()}, alpha_);
    // The header describes the resampled image, whose size can differ from size_.
    const PixelLayout& layout = image.layout;
    stream_.Write(AsBytes("TOY"));
    stream_.WriteU32LE(layout.size.width);
    stream_.WriteU32LE(layout.size.height);
    stream_.WriteByte(static_cast<uint8_t>(layout.componentCount));
    stream_.WriteByte(static_cast<uint8_t>(layout.bitDepth));
    for (uint32_t y = 0; y < layout.size.height; ++y) {
      // Stopping here leaves the header and the rows so far in the stream, without a flush.
      if (!progress_.Notify(y, layout.size.height)) return;
      stream_.Write(image.Row(y), layout.PackedRowBytes());
      stream_.WriteByte(0);
    }
    stream_.Flush();
  }

 private:
  OutputStream& stream_;
  QUORDimension size_;
  uint32_t bitDepth_ = 8;
  HostLayout host_;
  AlphaFiltering alpha_ = AlphaFiltering::kPlain;
};

}  // namespace QUOR::Impl
