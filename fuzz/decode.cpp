// Decoding through the exports: the payload is a file, and the choices are options and calls.

#include "base/byte_order.h"
#include "checks.h"
#include "support/host.h"
#include "support/test_allocator.h"
#include "targets.h"

namespace QUOR::Fuzz {
namespace {

// What the passes of an interlaced PNG take at the file's own depth, from its header; 0 for any
// other file. Each row of a pass begins with a byte that names its filter.
uint64_t InterlacedPassBytes(ByteSpan file) {
  // Where the header's fields lie, behind the signature and the chunk's length and name.
  constexpr size_t kWidth = 16, kHeight = 20, kBitDepth = 24, kColorType = 25, kInterlace = 28;
  if (file.size() <= kInterlace || file[kInterlace] != 1) return 0;
  const auto word = [&](size_t at) { return Impl::LoadBE<uint32_t>(&file[at]); };
  // Samples a pixel by colour type: grey, none, RGB, palette index, grey and alpha, none, RGBA.
  constexpr uint8_t kSamples[] = {1, 0, 3, 1, 2, 0, 4};
  constexpr uint8_t kMostSamples = 4;
  const uint8_t colorType = file[kColorType];
  const uint64_t samples = colorType < std::size(kSamples) ? kSamples[colorType] : kMostSamples;
  const uint64_t bitsPerPixel = uint64_t{file[kBitDepth]} * samples;
  // The passes have 15 rows for every 8 of the image, each with a filter byte and up to one byte of
  // rounding: under four bytes a row of the image.
  constexpr uint64_t kRowOverhead = 4;
  return (uint64_t{word(kWidth)} * bitsPerPixel / 8 + kRowOverhead) * word(kHeight);
}

using namespace Test;

constexpr int kMaxCalls = 14;
// No further fill is made once so many pixels have been asked for; more only slow the fuzzer down.
constexpr uint64_t kPixelBudget = 300'000;

class Session {
 public:
  Session(QUORFormatCode format, ByteSpan input, uint8_t background)
      : format_(format), choices_(input), file_(choices_.Payload()), background_(background) {}

  Digest Run() {
    const Handle<InputStream> stream = MakeStream();
    const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
    ChooseLayout(options.get());
    ChooseSizes(options.get());
    ChooseFormatOptions(options.get());
    Note(choices_.Rarely(4)
             ? QUORLibCreateDecoder(Library(), stream.get(), options.get(), &decoder_)
             : QUORLibCreateDecoderForFormatType(Library(), stream.get(), options.get(), format_,
                                                 &decoder_));
    const Handle<Decoder> owner(decoder_, QUORLibDestroyDecoder);
    if (decoder_ == nullptr) return digest_;
    // Recognition may have come upon another format.
    if (uint32_t code = 0; Note(QUORDecoderGetFormatType(decoder_, &code))) {
      format_ = QUORFormatCode{code};
    }

    // A failure does not end the sequence: calls after one must be safe too.
    for (int i = 0; i < kMaxCalls && Call(choices_.Below(kCallCount)); ++i) continue;
    Describe();
    Fill(eQUORWholeImage);
    Thumbnail();
    return digest_;
  }

 private:
  enum : uint32_t {
    kStop,
    kFill,
    kFillFrame,
    kBudget,
    kNextBand,
    kAllBands,
    kNextImage,
    kFillAndNextImage,
    kDescribe,
    kMetadata,
    kCallCount
  };

  bool Call(uint32_t call) {
    uint8_t hasNext = 0;
    switch (call) {
      case kFill:
        Fill(eQUORWholeImage);
        break;
      case kFillFrame:
        Fill(choices_.Number(8));
        break;
      case kBudget:
        Note(QUORDecoderSetMaxTileBufferSize(
            decoder_,
            choices_.OneOf({-1, 0, 1, 40, 200, 1000, 2500, 5000, 30000, 200000, INT32_MAX, -2})));
        break;
      case kNextBand:
        FillBand();
        break;
      case kAllBands:
        for (int band = 0; band < 20 && FillBand(); ++band) continue;
        break;
      case kFillAndNextImage:
        Fill(eQUORWholeImage);
        [[fallthrough]];
      case kNextImage:
        Note(QUORDecoderDecodeNextImage(decoder_, &hasNext));
        break;
      case kDescribe:
        Describe();
        break;
      case kMetadata:
        ReadKey();
        break;
      default:
        return false;
    }
    return true;
  }

  Handle<InputStream> MakeStream() {
    QUORInputStreamCallBacks callbacks = MemoryStream::InputCallbacks();
    const uint32_t kind = choices_.Below(16);
    if (kind == 14) callbacks.seek = nullptr;
    if (kind == 15) callbacks.getPosition = nullptr;
    return Make(kind % 2 == 0 ? QUORLibCreateInputStream : QUORLibCreateInputStreamUncached,
                QUORLibDestroyInputStream, &file_, callbacks);
  }

  void ChooseLayout(DecodeOptions* options) {
    QUORDecodeOptionsSetBitDepth(options, choices_.Below(3));
    QUORDecodeOptionsSetPalette(options, choices_.Below(2));
    QUORDecodeOptionsSetColorSpace(options, choices_.Below(3));
    const uint32_t transparency = choices_.Below(3);
    QUORDecodeOptionsSetTransparency(options, transparency, ~uint32_t{choices_.Byte()});
    QUORDecodeOptionsSetPackingType(options, choices_.OneOf({0, 0, 0, 0, 0, 1, 1, 2}));
    orientation_ = choices_.Rarely(3) ? choices_.Below(9) : 0;
    QUORDecodeOptionsSetImageOrientation(options, orientation_);
    if (choices_.Flag()) {
      const auto order = choices_.OneOf({eQUORComponentOrderNative, eQUORComponentOrderReversed});
      QUORDecodeOptionsSetComponentOrder(options, order, choices_.Flag());
    }
  }

  void ChooseSizes(DecodeOptions* options) {
    QUORDecodeOptionsSetMaxDimensions(
        options, choices_.OneOf<QUORDimension>({{540, 540}, {130, 130}, {7000, 40}, {40, 7000}}));
    if (choices_.Rarely(4)) {
      QUORDecodeOptionsSetDirectDecode(options, choices_.OneOf<uint8_t>({2, 4, 6, 8, 1, 3, 0}));
    }
    if (choices_.Rarely(4)) {
      method_ = choices_.Below(11);
      target_ = {choices_.Below(70), choices_.Below(70)};
      QUORDecodeOptionsSetImageResampling(options, method_, target_);
    }
  }

  void ChooseFormatOptions(DecodeOptions* options) {
    static constexpr char kChunkNames[][5] = {"prIv", "tEXt", "gAMA"};
    const auto set = [&](QUORFormatCode format, uint32_t key, uint32_t value) {
      QUORDecodeOptionsSetIntValue(options, format, static_cast<int32_t>(key), value);
    };
    QUORDecodeOptionsSetNoDecodeErrors(options, choices_.Rarely(4));
    QUORDecodeOptionsSetPrivateChunkNames(options, kChunkNames);

    // One byte serves all formats, since a decoder heeds only its own keys.
    const uint32_t bits = choices_.Byte();
    set(eQUORFormatJPEG, eQUORJpegDecodeFastReduction, bits & 1);
    set(eQUORFormatGIF, eQUORGifOptionCanvasMode, bits % 4);
    set(eQUORFormatBMP, eQUORBmpOptionComponentsByDepth, bits & 1);
    set(eQUORFormatHEIF, eQUORHEIFOptionTurnUpright, ~bits & 1);
    set(eQUORFormatTIFF, eQUORTiffDecodeStopOnError, ~bits & 1);
    set(eQUORFormatPNG, eQUORPngOptionNoTrailingExif, bits & 1);
    set(eQUORFormatPNG, eQUORPngOptionChunkNameCount, (bits >> 1) % (std::size(kChunkNames) + 1));
    if (bits >> 3 != 0) set(eQUORFormatPNG, eQUORPngOptionPortionSize, (bits >> 3) - 1);
    if (format_ == eQUORFormatJPEG && bits % 8 >= 6) {
      set(eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1);
      if (bits >> 3 != 0) QUORDecodeOptionsSetPackingType(options, eQUORPackingPlanar);
    }
  }

  // A fresh decoder of the same file at the default maximum dimensions, to a small target, filled
  // whatever it claims.
  void Thumbnail() {
    MemoryStream file(file_.Contents());
    const Handle<InputStream> stream = Make(QUORLibCreateInputStream, QUORLibDestroyInputStream,
                                            &file, MemoryStream::InputCallbacks());
    const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
    QUORDecodeOptionsSetImageResampling(options.get(), eQUORResamplingBicubic, kThumbnail);
    Decoder* decoder = nullptr;
    const AllocationWatch watch;
    if (!Note(QUORLibCreateDecoder(Library(), stream.get(), options.get(), &decoder))) return;
    const Handle<Decoder> owner(decoder, QUORLibDestroyDecoder);
    uint32_t code = 0;
    QUORDimension claim;
    Note(QUORDecoderGetFormatType(decoder, &code));
    Note(QUORDecoderGetImageSize(decoder, &claim));
    if (CodecMakesWholePicture(QUORFormatCode{code}) &&
        uint64_t{claim.width} * claim.height > kMostCodecPicturePixels) {
      return;
    }
    // An interlaced PNG keeps its passes at the file's own depth, which the bound allows beside its
    // own, up to what the fuzzer's pace affords.
    const uint64_t passBytes = code == eQUORFormatPNG ? InterlacedPassBytes(file_.Contents()) : 0;
    if (passBytes > kMostThumbnailBytes) return;
    PixelPartInfo info;
    if (!Note(QUORDecoderGetPixelPartInfoBigFilesSupported(decoder, 0, &info.componentCount,
                                                           &info.componentOrder, &info.bitsPerPixel,
                                                           &info.bytesPerRow, &info.totalBytes))) {
      return;
    }
    ByteVector target(info.totalBytes, background_);
    void* pixels = target.empty() ? noRoom_.data() + noRoom_.size() : target.data();
    if (Note(QUORDecoderFillPixelPartBuffers(decoder, &pixels, 1, eQUORWholeImage))) {
      digest_.Add(target);
    }
    if (watch.PeakBytes() > kMostThumbnailBytes + passBytes) {
      Fail("a thumbnail held more than the file's data and its target cover");
    }
  }

  bool FillBand() {
    uint32_t more = 0;
    Fill(eQUORWholeImage);
    return Note(QUORDecoderDecodeNextTile(decoder_, &more)) && more != 0;
  }

  void Fill(uint32_t tile) {
    uint32_t partCount = 0;
    Note(QUORDecoderGetPackingInfo(decoder_, nullptr, &partCount));
    std::vector<PixelPartInfo> infos(std::max(partCount, 1u));
    for (uint32_t part = 0; part < infos.size(); ++part) {
      PixelPartInfo& info = infos[part];
      if (!Note(QUORDecoderGetPixelPartInfoBigFilesSupported(
              decoder_, part, &info.componentCount, &info.componentOrder, &info.bitsPerPixel,
              &info.bytesPerRow, &info.totalBytes))) {
        return;
      }
      digest_.Add(info.componentOrder, info.componentCount * sizeof(uint32_t));
    }
    if (!Affords(infos[0])) return;

    std::vector<ByteVector> parts;
    std::vector<void*> buffers;
    for (const PixelPartInfo& info : infos) {
      ByteVector& part = parts.emplace_back(info.totalBytes, background_);
      buffers.push_back(part.empty() ? noRoom_.data() + noRoom_.size() : part.data());
    }
    QUORDimension band;
    QUORPoint origin;
    Note(QUORDecoderGetTileInfo(decoder_, &band, &origin));
    if (!Note(QUORDecoderFillPixelPartBuffers(decoder_, buffers.data(), buffers.size(), tile))) {
      return;
    }
    for (uint32_t part = 0; part < parts.size(); ++part) NotePixels(parts[part], infos[part], band);
  }

  bool Affords(const PixelPartInfo& info) {
    const QUORDimension size = ImageSize();
    uint64_t pixels = info.totalBytes * 8 / std::max(info.bitsPerPixel, 1u);
    if (method_ != eQUORResamplingNone) {
      // The image is resampled before it is turned.
      const QUORDimension native =
          orientation_ >= eQUOROrientationTranspose ? QUORDimension(size.height, size.width) : size;
      pixels += uint64_t{size.width} * size.height * ResamplePixelCost(method_, native, target_);
    }
    if (pixels > pixelsLeft_) return false;
    pixelsLeft_ -= pixels;
    return true;
  }

  QUORDimension ImageSize() {
    QUORDimension size;
    Note(QUORDecoderGetImageSize(decoder_, &size));
    return size;
  }

  // All of a part must have been written, with two exceptions.
  void NotePixels(ByteSpan part, const PixelPartInfo& info, QUORDimension band) {
    // Turned rows have no padding, but the total still counts that of the rows as they were.
    if (orientation_ != eQUOROrientationNone) {
      const uint64_t width = info.bytesPerRow * 8 / std::max(info.bitsPerPixel, 1u);
      const bool isExchanged = orientation_ >= eQUOROrientationTranspose;
      const QUORDimension size = ImageSize();
      const QUORDimension target =
          isExchanged ? QUORDimension(target_.height, target_.width) : target_;
      uint64_t rows = UINT32_MAX;
      if (size.width == width) rows = size.height;
      if (target.width == width) rows = std::min<uint64_t>(rows, target.height);
      part = part.first(std::min(part.size(), rows * info.bytesPerRow));
    }
    // WebP describes the whole image even while it delivers bands.
    if (format_ == eQUORFormatWEBP) {
      part = part.first(std::min(part.size(), band.height * info.bytesPerRow));
    }
    digest_.Add(part);
  }

  void Describe() {
    uint32_t value = 0;
    uint8_t depth = 0;
    double x = 0, y = 0;
    Note(QUORDecoderGetSourceBitDepth(decoder_, &depth));
    Note(QUORDecoderGetImageResolution(decoder_, &value, &x, &y, nullptr));
    QUORDecoderGetDirectDecode(decoder_, format_);
    for (const auto query :
         {QUORDecoderGetComponentCount, QUORDecoderGetCommonColorBitDepth, QUORDecoderGetColorSpace,
          QUORDecoderGetTransparencyType, QUORDecoderHasPalettedComponent,
          QUORDecoderGetPaletteTransparencyType, QUORDecoderGetPaletteFullyTransparentValue}) {
      if (Note(query(decoder_, &value))) digest_.Add(&value, sizeof value);
    }
    for (uint32_t index = 0; index < 6; ++index) {
      QUORComponentType type{};
      Note(QUORDecoderGetComponentInfo(decoder_, index, &value, &type));
      Note(QUORDecoderGetColorInfo(decoder_, index, &value));
      Note(QUORDecoderGetPaletteColorInfo(decoder_, index, &value));
    }
    for (const auto query :
         {QUORDecoderGetICCProfile, QUORDecoderGetXMPData, QUORDecoderGetIPTCData,
          QUORDecoderGetEXIF_1_Data, QUORDecoderGetEXIF_3_Data}) {
      const uint8_t* data = nullptr;
      if (Note(query(decoder_, &data, &value))) digest_.Add(data, value);
    }
    PaletteInfo palette;
    if (Note(QUORDecoderGetPaletteInfo(decoder_, &palette.entryCount, &palette.componentsPerEntry,
                                       &palette.reserved, &palette.componentDepths,
                                       &palette.bitsPerComponent, &palette.entries))) {
      digest_.Add(palette.entries, size_t{palette.entryCount} * palette.componentsPerEntry);
    }
  }

  void ReadKey() {
    const uint32_t key = choices_.Below(10);
    const uint32_t index = choices_.Below(3);
    // An icon's entry may be a PNG file.
    const QUORFormatCode format = choices_.Rarely(8) ? eQUORFormatPNG : format_;
    const uint8_t* data = nullptr;
    uint32_t size = 0, found = 0;
    if (Note(QUORDecoderGetMetaDataIntegerValue(decoder_, format, key, &size, &found)) && found) {
      digest_.Add(&size, sizeof size);
    }
    if (Note(QUORDecoderGetMetaDataBlob(decoder_, format, key, &data, &size, &found)) && found) {
      const bool countsFrames =
          (format == eQUORFormatGIF || format == eQUORFormatWEBP) && key <= eQUORGifBlobDisposals;
      digest_.Add(data, size * (countsFrames ? sizeof(uint32_t) : 1));
    }

    ByteVector portion(37, background_);
    if (Note(QUORDecoderGetMetaDataBlobClientBuffer(decoder_, format, key, index, portion.data(),
                                                    portion.size(), &size, &found))) {
      digest_.Add(portion.data(), size);
    }
    if (Note(QUORDecoderGetMetaDataBlobAtIndex(decoder_, format, key, index, &data, &size,
                                               &found)) &&
        found) {
      digest_.Add(data, size);
      // A portion of a chunk's body is the one thing that the host must free.
      if (key == eQUORPngKeyChunkBody) CountingFree(const_cast<uint8_t*>(data));
    }
  }

  bool Note(QUORError code) { return digest_.Succeeded(code); }

  QUORFormatCode format_;
  Choices choices_;
  MemoryStream file_;
  uint8_t background_;
  ByteVector noRoom_ = ByteVector(1);  // Its end stands for a buffer of no bytes.
  uint32_t orientation_ = eQUOROrientationNone;
  uint32_t method_ = eQUORResamplingNone;
  QUORDimension target_;
  uint64_t pixelsLeft_ = kPixelBudget;
  Decoder* decoder_ = nullptr;
  Digest digest_;
};

}  // namespace

void DecodeFormat(QUORFormatCode format, ByteSpan input) {
  RunTwice([&](uint8_t background) { return Session(format, input, background).Run(); });
}

}  // namespace QUOR::Fuzz
