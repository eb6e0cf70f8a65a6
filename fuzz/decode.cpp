// Decodes a file twice with the same options and calls, but with buffers and fresh memory that hold
// different bytes. If the two runs differ, a fill left bytes unwritten or used uninitialised ones.

#include "support/host.h"
#include "support/test_allocator.h"
#include "targets.h"

namespace QUOR::Fuzz {
namespace {

using namespace Test;

// Larger images only slow the fuzzer down.
constexpr uint32_t kMaxSide = 640;
constexpr uint64_t kMaxPartBytes = 8 << 20;
constexpr int kMaxCalls = 14;

class Session {
 public:
  Session(QUORFormatCode format, ByteSpan input, uint8_t background)
      : format_(format), choices_(input), file_(choices_.Payload()), background_(background) {}

  // Answers with a digest of every code and byte that the library gave.
  uint64_t Run() {
    const auto stream =
        Make(choices_.Flag() ? QUORLibCreateInputStreamUncached : QUORLibCreateInputStream,
             QUORLibDestroyInputStream, &file_, MemoryStream::InputCallbacks());
    const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
    Configure(options.get());
    Note(QUORLibCreateDecoderForFormatType(Library(), stream.get(), options.get(), format_,
                                           &decoder_));
    const Handle<Decoder> owner(decoder_, QUORLibDestroyDecoder);
    if (decoder_ == nullptr) return digest_;

    // A failure does not end the sequence: calls after one must be safe too.
    for (int i = 0; i < kMaxCalls && Call(choices_.Below(kCallCount)); ++i) continue;
    Describe();
    Fill(eQUORWholeImage);
    return digest_;
  }

 private:
  enum : uint32_t {
    kStop,
    kFill,
    kFillFrame,
    kBudget,
    kNextBand,
    kNextImage,
    kDescribe,
    kMetadata,
    kCallCount
  };

  bool Call(uint32_t call) {
    uint32_t more = 0;
    uint8_t hasNext = 0;
    switch (call) {
      case kFill:
        Fill(eQUORWholeImage);
        break;
      case kFillFrame:
        Fill(choices_.Below(8));
        break;
      case kBudget:
        Note(QUORDecoderSetMaxTileBufferSize(
            decoder_,
            choices_.OneOf({-1, 0, 1, 40, 200, 1000, 5000, 30000, 200000, INT32_MAX, -2})));
        break;
      case kNextBand:
        Fill(eQUORWholeImage);
        Note(QUORDecoderDecodeNextTile(decoder_, &more));
        break;
      case kNextImage:
        Note(QUORDecoderDecodeNextImage(decoder_, &hasNext));
        break;
      case kDescribe:
        Describe();
        break;
      case kMetadata:
        ReadKey(choices_.Below(16), choices_.Below(3));
        break;
      default:
        return false;
    }
    return true;
  }

  void Configure(DecodeOptions* options) {
    static constexpr char kChunkNames[] = "prIv\0tEXt\0gAMA";
    QUORDecodeOptionsSetMaxDimensions(options, {kMaxSide, kMaxSide});
    QUORDecodeOptionsSetBitDepth(options, choices_.Below(3));
    QUORDecodeOptionsSetPalette(options, choices_.Below(2));
    QUORDecodeOptionsSetColorSpace(options, choices_.Below(3));
    const uint32_t transparency = choices_.Below(3);
    QUORDecodeOptionsSetTransparency(options, transparency, ~uint32_t{choices_.Byte()});
    QUORDecodeOptionsSetPackingType(options, choices_.OneOf({0, 0, 0, 1}));
    QUORDecodeOptionsSetImageOrientation(options, choices_.Flag() ? choices_.Below(9) : 0);
    if (choices_.Flag()) {
      const auto order = choices_.OneOf({eQUORComponentOrderNative, eQUORComponentOrderReversed});
      QUORDecodeOptionsSetComponentOrder(options, order, choices_.Flag());
    }
    if (choices_.Below(4) == 3)
      QUORDecodeOptionsSetDirectDecode(options, choices_.OneOf<uint8_t>({2, 4, 6, 8, 1, 3, 0}));
    if (choices_.Below(4) == 3) {
      const uint32_t method = choices_.Below(11);
      QUORDecodeOptionsSetImageResampling(options, method,
                                          QUORDimension{choices_.Below(70), choices_.Below(70)});
    }
    tolerant_ = choices_.Below(4) == 3;
    QUORDecodeOptionsSetNoDecodeErrors(options, tolerant_);
    QUORDecodeOptionsSetPrivateChunkNames(options, kChunkNames);
    // Values stay below 4, since one of PNG's keys is the number of chunk names.
    for (uint32_t i = choices_.Below(4); i > 0; --i) {
      const auto key = static_cast<int32_t>(choices_.Below(10));
      QUORDecodeOptionsSetIntValue(options, format_, key, choices_.Below(4));
    }
  }

  void Fill(uint32_t tile) {
    uint32_t partCount = 0;
    Note(QUORDecoderGetPackingInfo(decoder_, nullptr, &partCount));
    std::vector<ByteVector> parts(std::max(partCount, 1u));
    std::vector<void*> buffers;
    for (uint32_t part = 0; part < parts.size(); ++part) {
      PixelPartInfo info;
      if (!Note(QUORDecoderGetPixelPartInfoBigFilesSupported(
              decoder_, part, &info.componentCount, &info.componentOrder, &info.bitsPerPixel,
              &info.bytesPerRow, &info.totalBytes)) ||
          info.totalBytes > kMaxPartBytes) {
        return;
      }
      Note(info.componentOrder, info.componentCount * sizeof(uint32_t));
      parts[part].assign(info.totalBytes, background_);
      buffers.push_back(info.totalBytes == 0 ? noRoom_.data() + noRoom_.size()
                                             : parts[part].data());
    }
    if (!Note(QUORDecoderFillPixelPartBuffers(decoder_, buffers.data(), buffers.size(), tile)))
      return;
    // A tolerant decode may leave the rows that it could not read.
    if (tolerant_) return;
    for (const ByteVector& part : parts) Note(part.data(), part.size());
  }

  void Describe() {
    QUORDimension size;
    QUORPoint origin;
    uint32_t value = 0;
    uint8_t depth = 0;
    double x = 0, y = 0;
    Note(QUORDecoderGetImageSize(decoder_, &size));
    Note(QUORDecoderGetTileInfo(decoder_, &size, &origin));
    Note(QUORDecoderGetSourceBitDepth(decoder_, &depth));
    Note(QUORDecoderGetImageResolution(decoder_, &value, &x, &y, nullptr));
    QUORDecoderGetDirectDecode(decoder_, format_);
    for (const auto query :
         {QUORDecoderGetComponentCount, QUORDecoderGetCommonColorBitDepth, QUORDecoderGetColorSpace,
          QUORDecoderGetTransparencyType, QUORDecoderHasPalettedComponent,
          QUORDecoderGetPaletteTransparencyType, QUORDecoderGetPaletteFullyTransparentValue}) {
      if (Note(query(decoder_, &value))) Note(&value, sizeof value);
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
      if (Note(query(decoder_, &data, &value))) Note(data, value);
    }
    PaletteInfo palette;
    if (Note(QUORDecoderGetPaletteInfo(decoder_, &palette.entryCount, &palette.componentsPerEntry,
                                       &palette.reserved, &palette.componentDepths,
                                       &palette.bitsPerComponent, &palette.entries))) {
      Note(palette.entries, size_t{palette.entryCount} * palette.componentsPerEntry);
    }
  }

  void ReadKey(uint32_t key, uint32_t index) {
    const uint8_t* data = nullptr;
    uint32_t size = 0, found = 0;
    Note(QUORDecoderGetMetaDataIntegerValue(decoder_, format_, key, &size, &found));
    if (Note(QUORDecoderGetMetaDataBlob(decoder_, format_, key, &data, &size, &found)) && found)
      Note(data, size);

    ByteVector portion(37, background_);
    if (Note(QUORDecoderGetMetaDataBlobClientBuffer(decoder_, format_, key, index, portion.data(),
                                                    portion.size(), &size, &found))) {
      Note(portion.data(), size);
    }
    if (Note(QUORDecoderGetMetaDataBlobAtIndex(decoder_, format_, key, index, &data, &size,
                                               &found)) &&
        found) {
      Note(data, size);
      // A portion of a chunk's body is the one thing that the host must free.
      if (format_ == eQUORFormatPNG && key == 6) CountingFree(const_cast<uint8_t*>(data));
    }
  }

  // The copy is what lets the address sanitizer check the range.
  void Note(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    digest_ = digest_ * 31 +
              std::hash<std::string>()(size == 0 ? std::string() : std::string(bytes, size));
  }

  bool Note(QUORError code) {
    // Which of several failing tasks reports first is a matter of timing.
    digest_ = digest_ * 31 + (code == eQUORErrorNone);
    return code == eQUORErrorNone;
  }

  QUORFormatCode format_;
  Choices choices_;
  MemoryStream file_;
  uint8_t background_;
  ByteVector noRoom_ = ByteVector(1);  // Its end stands for a buffer of no bytes.
  bool tolerant_ = false;
  Decoder* decoder_ = nullptr;
  uint64_t digest_ = 0;
};

uint64_t RunOver(uint8_t background, QUORFormatCode format, ByteSpan input) {
  const FreshMemory fresh(background);
  return Session(format, input, background).Run();
}

}  // namespace

void DecodeFormat(QUORFormatCode format, ByteSpan input) {
  if (RunOver(0x11, format, input) != RunOver(0xEE, format, input)) {
    Fail("the result depends on bytes that nobody wrote");
  }
}

}  // namespace QUOR::Fuzz
