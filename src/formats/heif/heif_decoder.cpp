/*
 * Decodes a HEIF image with the platform's codec and hands it out resampled as a whole or in bands
 * of rows. The constructor reads the stream into memory and settles the turn, the description and
 * the bands; pixels are decoded only when a buffer is to be filled. For each band the host asks
 * for its size, has it filled, which moves on to the next band, and then asks whether there is
 * more.
 */
#include "formats/heif/heif_decoder.h"

#include "core/rgb_decoder.h"
#include "core/row_bands.h"
#include "imaging/orientation.h"
#include "platform/heif/native_image.h"
#include "quor/heif.h"

namespace QUOR::Impl {
namespace {

Bytes ReadWholeStream(InputStream& stream) {
  const uint64_t position = stream.Tell();
  const uint64_t length = stream.Length();
  // Asking for the length may have moved the stream, so it is sent back to where it stood.
  stream.SeekTo(position);
  Bytes file = stream.ReadUpTo(length);
  Require(!file.empty(), eQUORErrorEndOfData);
  return file;
}

class HEIFDecoderNative final : public RgbDecoder {
 public:
  HEIFDecoderNative(InputStream& stream, DecodeOptions& options);

  PixelLayout GetNativePixelPartInfo(uint32_t part) override {
    const PixelLayout whole = RgbDecoder::GetNativePixelPartInfo(part);
    return NeedsResampling() ? whole : whole.WithHeight(bands_.Current().size.height);
  }
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  // Resampling writes the whole image in one call, so a budget for bands is refused then.
  bool SetNativeMaxTileBufferSize(uint64_t bytes) override {
    return !NeedsResampling() && bands_.SetBudget(bytes);
  }
  TileInfoPair GetTileInfo() override { return bands_.Current(); }
  // Nothing moves here: filling the buffer has already advanced to the next band.
  bool DecodeNextTile() override { return bands_.HasMore(); }

  Resolution GetImageResolution() override {
    return {eQUORResolutionAspectRatio, -1.0, -1.0, false};
  }
  ByteView GetICCProfile() override { return iccProfile_; }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override {
    Require(format == eQUORFormatHEIF && key == eQUORHEIFKeyAppliedOrientation,
            eQUORErrorInvalidArgument);
    return appliedTurn_;
  }

 private:
  PixelView Pixels();

  // Members are built in the order declared: the image from these bytes, then the profile from the
  // image.
  const Bytes file_;
  NativeHEIFImage image_;
  const Bytes iccProfile_;
  QUOROrientation appliedTurn_;  // From the stored image to the delivered one.
  QUOROrientation ownTurn_;      // From the codec's image to the delivered one.
  Buffer<uint8_t> turned_;
  RowBands bands_;
};

HEIFDecoderNative::HEIFDecoderNative(InputStream& stream, DecodeOptions& options)
    : RgbDecoder(stream, options, eQUORFormatHEIF),
      file_(ReadWholeStream(stream)),
      image_(file_),
      iccProfile_(image_.ReadICCProfile()) {
  const UprightTurns turns(image_.Orientation(),
                           options.GetIntValue(eQUORFormatHEIF, eQUORHEIFOptionTurnUpright) != 0u);
  appliedTurn_ = turns.applied;
  ownTurn_ = turns.own;

  Describe(OrientedSize(image_.Size(), ownTurn_), image_.Transparency() != eQUORTransparencyNone);
  description_.transparency = image_.Transparency();
  bands_ = RowBands(Layout());
  // A resampling method that is not accepted fails on construction and not at the first fill.
  if (NeedsResampling()) CheckResamplingMethod(targetSize_.method);
}

PixelView HEIFDecoderNative::Pixels() {
  const HEIFRows rows = image_.Decode();
  PixelView decoded = {PixelLayout::Packed(image_.Size(), rows.componentCount), rows.pixels};
  decoded.layout.rowBytes = rows.rowBytes;
  if (ownTurn_ == eQUOROrientationNone) return decoded;
  // The turned image is kept for the bands that follow. It is moved into place only once complete,
  // so a turn that throws leaves turned_ empty and the next call starts again.
  if (turned_.empty()) {
    Buffer<uint8_t> turned(Layout().TotalBytes());
    ApplyImageOrientation(decoded, ownTurn_, turned.data());
    turned_ = std::move(turned);
  }
  return {Layout(), turned_.data()};
}

void HEIFDecoderNative::FillImagePixelPartBuffers(TargetBuffers buffers) {
  uint8_t* destination = buffers[0];
  // After the last band the host was told of a band without rows, and gets nothing for it.
  Require(NeedsResampling() || bands_.HasMore(), eQUORErrorInvalidState);
  const PixelView image = Pixels();
  if (NeedsResampling()) {
    ResampleImage(image, targetSize_.Delivered(Layout()), destination, targetSize_.method);
  } else {
    // For a band of 32 rows that begins at row 64, rows 64 to 95 are copied, without any padding
    // the codec has between them.
    const TileInfoPair band = bands_.Current();
    for (uint32_t y = 0; y < band.size.height; ++y) {
      destination = std::copy_n(image.Row(band.origin.y + y), Layout().rowBytes, destination);
    }
  }
  // This comes last, so that a failure above leaves the same band current.
  bands_.Advance();
}

bool HasHEIFBrands(InputStream& stream) {
  return HasFileTypeBrands(stream, {"heic", "heix", "mif1", "heis", "msf1"}, "mif1");
}

}  // namespace

// Other ISO media files, such as MP4, also have ftyp at byte 4, so the brands decide.
constinit const DecoderFormat kHEIFFormat = {.code = eQUORFormatHEIF,
                                             .signatures = {{{"ftyp", 4}}},
                                             .createDecoder = MakeDecoder<HEIFDecoderNative>,
                                             .canDecode = HasHEIFBrands,
                                             .isAvailable = IsNativeHEIFAvailable};

}  // namespace QUOR::Impl
