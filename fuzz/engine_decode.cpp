// Decoding at the JPEG engine's entry points, with the options that no adapter sets too.

#include "base/byte_order.h"
#include "base/checked.h"
#include "base/owned.h"
#include "checks.h"
#include "formats/jpeg/engine.h"
#include "material.h"
#include "support/test_allocator.h"
#include "targets.h"

namespace QUOR::Fuzz {
namespace {

using Impl::RoundUp;

constexpr int kMaxCalls = 10;
// The bound is inclusive: a claimed 500 x 400 passes, 500 x 401 does not.
constexpr uint64_t kMaxPixels = 200'000;

// One way to shrink a decode. h and v are the numbers the engine is given, and quarters scales the
// canvas; h == 1 is what the decode methods test to choose the plain calls. Half is 2, 2 with 2
// quarters, so 100 columns become 50.
struct Reduction {
  GXJPEGDecodeMode mode;
  uint16_t h;
  uint16_t v;
  uint32_t quarters;  // What is left of a side.
};

// A stream that comes in portions.
struct Source {
  // The callbacks point at this Source, so it must stay in place for as long as a decoder reads
  // through them.
  GXJPEGInputCallbacks Callbacks() {
    return {
        .context = this, .read = [](void* context, uint8_t* to, uint32_t count, uint32_t* got) {
          Source& self = *static_cast<Source*>(context);
          *got = static_cast<uint32_t>(std::min<size_t>({count, self.rest.size(), self.portion}));
          std::copy_n(self.rest.begin(), *got, to);
          self.rest = self.rest.subspan(*got);
          // False comes with the last bytes, not after them: 100 bytes in portions of 61 give 61
          // and true, then 39 and false.
          return !self.rest.empty();
        }};
  }

  ByteSpan rest;
  uint32_t portion;
};

// How the samples of a decode are to lie.
struct Arrangement {
  bool isPlanar;
  bool isReversed;
  bool isBottomUp;
  uint32_t filler;
  uint32_t padding;
};

// Memory that ends with the last sample.
class Canvas {
 public:
  // `spare` more bytes follow the last sample.
  Canvas(uint32_t width, uint32_t height, uint32_t channels, const Arrangement& arrangement,
         uint8_t background, size_t spare)
      : width_(width), height_(height) {
    const uint32_t perBuffer = arrangement.isPlanar ? 1 : channels;
    const uint32_t pixelBytes = perBuffer + arrangement.filler;
    const int64_t rowBytes = int64_t{width} * pixelBytes + arrangement.padding;
    // Without the test, height - 1 would wrap for an empty image.
    const int64_t lastRow = height == 0 ? 0 : (height - 1) * rowBytes;
    // The last row stops at its last sample, without filler or padding, so a write past it leaves
    // the allocation unless there is spare room. Width 10, height 4, 3 channels, filler 1 and
    // padding 16 give rows of 56 bytes and a size of 168 + 36 + 3 = 207. A width of 0 counts as 1,
    // which keeps the buffer long enough for the addresses taken below.
    const size_t size = lastRow + (std::max(width, 1u) - 1) * pixelBytes + perBuffer + spare;
    buffers_.assign(channels / perBuffer, ByteVector(size, background));
    planes = {.columnStride = pixelBytes,
              .rowStride = arrangement.isBottomUp ? -rowBytes : rowBytes,
              .planeCount = static_cast<uint8_t>(channels)};
    for (uint32_t c = 0; c < channels; ++c) {
      // Reversing changes where channels lie, not their plane numbers: channel 0 of 3 then lies at
      // place 2. A bottom-up canvas starts at the last row and steps back by the negative stride.
      const uint32_t place = arrangement.isReversed ? channels - 1 - c : c;
      planes.planes[c] =
          &buffers_[place / perBuffer][place % perBuffer + (arrangement.isBottomUp ? lastRow : 0)];
    }
  }

  // Reads the samples in plane order through the strides, so the layout, filler, padding and spare
  // bytes do not change the digest. A sample that the decode left unwritten shows up as the
  // background.
  void AddTo(Digest& digest) const {
    ByteVector row(width_);
    for (const uint8_t* plane : std::span(planes.planes, planes.planeCount)) {
      for (int64_t y = 0; y < height_; ++y) {
        const uint8_t* sample = plane + y * planes.rowStride;
        for (size_t x = 0; x < width_; ++x) row[x] = sample[x * planes.columnStride];
        digest.Add(row);
      }
    }
  }

  // Points into buffers_, so a copied Canvas would still address the original's memory.
  GXJPEGPlaneDescriptor planes;

 private:
  uint32_t width_;
  uint32_t height_;
  std::vector<ByteVector> buffers_;
};

// One run over one input. Explore keeps its decoder and settings in members; Thumbnail works on
// locals and shares with it only the choices, the background and the digest.
class Session {
 public:
  Session(ByteSpan input, uint8_t background) : choices_(input), background_(background) {}

  Digest Run() {
    Impl::InitializeJpegEngine();
    Explore();
    Thumbnail();
    return digest_;
  }

 private:
  // The calls that a session chooses, on files that claim no more than kMaxPixels.
  void Explore() {
    if (!Create()) return;
    SetOptions();
    arrangement_ = {choices_.Rarely(3), choices_.Flag(), choices_.Rarely(4),
                    choices_.OneOf({0u, 0u, 0u, 1u, 2u}), choices_.OneOf({0u, 0u, 1u, 16u})};
    wantsSegments_ = choices_.Flag();
    if (choices_.Rarely(4)) SetColorFormat();
    // A header that fails does not end the session here; only one that is read and claims too much
    // does.
    if (ReadHeader() && FramePixels() > kMaxPixels) return;

    // A failure does not end the sequence: calls after one must be safe too.
    for (int i = 0; i < kMaxCalls && Call(choices_.Below(kCallCount)); ++i) continue;
    DecodeWhole();
  }

  // What a thumbnailer asks of any file, whatever it claims: the engine resamples it to
  // kThumbnail, at a cost that follows the data and the target.
  void Thumbnail() {
    GXJPEGDecodeParameters parameters = {};
    GXJPEGDecoderInitParameters(&parameters);
    parameters.horizontalDivisor = parameters.verticalDivisor = 0;
    parameters.targetWidth = kThumbnail.width;
    parameters.targetHeight = kThumbnail.height;
    Source input = {choices_.Payload(), UINT32_MAX};
    const GXJPEGInputCallbacks callbacks = input.Callbacks();
    const GXJPEGWarningCallback warnings = {};
    const Test::AllocationWatch watch;
    GXJPEGDecoder* decoder = nullptr;
    Note(GXJPEGDecoderCreate(&callbacks, &parameters, /*tolerateWarnings=*/1, &warnings, &decoder,
                             eGXJPEGDecodePixels));
    const Impl::Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> owner(decoder);
    if (decoder == nullptr) return;
    GXJPEGDecodeOptions options;
    GXJPEGDecoderGetOptions(decoder, &options);
    FillWorkerFunctionTable(&options.scheduler, GXThreading::WorkerKind::kPool);
    GXJPEGImageDescription description = {};
    GXJPEGTableInfo tables = {};
    if (!Note(GXJPEGDecoderSetOptions(decoder, &options)) ||
        !Note(GXJPEGDecoderReadHeaderWithTables(decoder, nullptr, &description, &tables))) {
      return;
    }
    const Canvas canvas(description.width, description.height, description.componentCount, {},
                        background_, 0);
    if (Note(GXJPEGDecoderDecodeToBuffer(decoder, description.colorFormat, &canvas.planes))) {
      canvas.AddTo(digest_);
    }
    // Checked after a failed decode too; only the early returns above skip it.
    if (watch.PeakBytes() > kMostThumbnailBytes) {
      Fail("a thumbnail held more than the file's data and its target cover");
    }
  }

  // kStop has no case in Call and falls to its default, which ends the sequence. kCallCount must
  // stay last, as the bound of the draw.
  enum : uint32_t { kStop, kWhole, kBand, kBands, kRest, kColorFormat, kOptions, kAsk, kCallCount };

  bool Call(uint32_t call) {
    uint8_t answer = 0;
    switch (call) {
      case kWhole:
        DecodeWhole();
        break;
      case kBand:
        DecodeRows(0);
        break;
      case kBands:
        DecodeRows(choices_.OneOf({8u, 16u, 32u, 64u, 48u, 1u, 2u, 5u}));
        break;
      case kRest:
        DecodeRows(UINT32_MAX);
        break;
      case kColorFormat:
        SetColorFormat();
        break;
      case kOptions:
        SetOptions();
        break;
      case kAsk:
        for (const auto query : {GXJPEGDecoderHasMoreRows, GXJPEGDecoderCanDecodeDirect,
                                 GXJPEGDecoderGetSamplePrecision}) {
          if (Note(query(decoder_.get(), &answer))) digest_.Add(&answer, 1);
        }
        break;
      default:
        return false;
    }
    return true;
  }

  bool Create() {
    image_ = {choices_.Payload(), choices_.OneOf({UINT32_MAX, 61u, 1u})};
    GXJPEGDecodeParameters parameters = ChooseParameters();
    // These hold the address of tablesSource_, not its contents, so they can be made before
    // SplitOffTables fills it.
    const GXJPEGInputCallbacks tables = tablesSource_.Callbacks();
    if (choices_.Rarely(8)) {
      SplitOffTables();
      parameters.tablesSource = &tables;
    }
    reduction_ = choices_.OneOf<Reduction>({{eGXJPEGDecodePixels, 1, 1, 4},
                                            {eGXJPEGDecodePixels, 1, 1, 4},
                                            {eGXJPEGDecodeCoefficients, 1, 1, 4},
                                            {eGXJPEGDecodeHalf, 2, 2, 2},
                                            {eGXJPEGDecodeQuarter, 4, 4, 1},
                                            {eGXJPEGDecodeThreeQuarters, 3, 4, 3},
                                            {eGXJPEGDecodeEighth, 8, 8, 4},
                                            {eGXJPEGDecodeRefused, 1, 1, 4}});
    const bool tolerates = !choices_.Rarely(4);
    const auto warnings = choices_.OneOf<GXJPEGWarningCallback>(
        {{},
         {nullptr, [](void*, int32_t, const void*) { return true; }},
         {nullptr, [](void*, int32_t code, const void*) { return code % 2 == 0; }}});

    GXJPEGDecoder* decoder = nullptr;
    // Coefficients always go through the callbacks, since the calls that read from memory take no
    // mode. The reduced one takes h and v in its place.
    if (choices_.Flag() && reduction_.mode != eGXJPEGDecodeCoefficients) {
      // A copy, so that the choices do not hide a read beyond its end.
      memory_.assign(image_.rest.begin(), image_.rest.end());
      const GXJPEGMemoryBuffer input = {memory_.data(), static_cast<uint32_t>(memory_.size())};
      Note(reduction_.h == 1
               ? GXJPEGDecoderCreateFromMemory(&input, &parameters, tolerates, &warnings, &decoder)
               : GXJPEGDecoderCreateFromMemoryReduced(&input, &parameters, tolerates, &warnings,
                                                      &decoder, reduction_.h, reduction_.v));
    } else {
      const GXJPEGInputCallbacks input = image_.Callbacks();
      Note(GXJPEGDecoderCreate(&input, &parameters, tolerates, &warnings, &decoder,
                               reduction_.mode));
    }
    decoder_.reset(decoder);
    // Must follow the creation, which still needs the chosen mode, h and v. From here on the
    // description is taken as the final size: 4 quarters keep Allocate from scaling it again, and
    // h of 1 sends decodes to the plain calls.
    if (resamples_ || reduction_.mode == eGXJPEGDecodeEighth) {
      reduction_ = {eGXJPEGDecodePixels, 1, 1, 4};
    }
    return decoder != nullptr;
  }

  // Draws 0 to 4 leave the divisors as the engine initialises them, 5 sets both to 8, 6 picks each
  // from 0 to 11 and adds a target, and 7 sets both to 0 with a target.
  GXJPEGDecodeParameters ChooseParameters() {
    GXJPEGDecodeParameters parameters = {};
    GXJPEGDecoderInitParameters(&parameters);
    uint16_t& across = parameters.horizontalDivisor;
    uint16_t& down = parameters.verticalDivisor;
    const uint32_t kind = choices_.Below(8);
    if (kind == 5) across = down = 8;
    if (kind >= 6) {
      across = kind == 6 ? choices_.Below(12) : 0;
      down = kind == 6 ? choices_.Below(12) : 0;
      parameters.targetWidth = choices_.Below(70);
      parameters.targetHeight = choices_.Below(70);
    }
    // Only equal divisors of 1 or 8 count as no resampling: 8 and 8 give false; 2 and 2, 1 and 8,
    // or 0 and 0 give true.
    resamples_ = across != down || (across != 1 && across != 8);
    return parameters;
  }

  // What stands before the first end of image is a stream of tables.
  void SplitOffTables() {
    static constexpr uint8_t kEndOfImage[] = {0xFF, 0xD9};
    const ByteSpan both = image_.rest;
    // Without a marker the search ends at both.size(), and the minimum below then gives the whole
    // file to the tables and nothing to the image. A marker at 20 cuts at 22.
    const size_t marker =
        std::search(both.begin(), both.end(), kEndOfImage, std::end(kEndOfImage)) - both.begin();
    const size_t cut = std::min(marker + std::size(kEndOfImage), both.size());
    tablesSource_ = {both.first(cut), image_.portion};
    image_.rest = both.subspan(cut);
  }

  void SetOptions() {
    GXJPEGDecodeOptions options;
    GXJPEGDecoderGetOptions(decoder_.get(), &options);
    options.threadCount = choices_.OneOf({1, 2, 3, 0, 9});
    // One byte sets five switches, with bits 0 and 2 inverted, so 0 means SIMD and parallel
    // Huffman on, the next two off, and pool workers. 13 (binary 01101) turns the first two off
    // and inPlaceProgressive on.
    const uint32_t bits = choices_.Byte();
    options.simdEnabled = ~bits & 1;
    options.alternateSimdPath = bits >> 1 & 1;
    options.parallelHuffman = ~bits >> 2 & 1;
    options.inPlaceProgressive = bits >> 3 & 1;
    // Stays set once asked for, even if a later call turns the option off or the engine refuses
    // it, so the canvas errs towards more room.
    mayBeInPlace_ |= options.inPlaceProgressive != 0;
    using GXThreading::WorkerKind;
    if (!choices_.Rarely(32)) {
      FillWorkerFunctionTable(&options.scheduler,
                              bits >> 4 & 1 ? WorkerKind::kInline : WorkerKind::kPool);
    }
    Note(GXJPEGDecoderSetOptions(decoder_.get(), &options));
    Note(GXJPEGDecoderSetOutputOption(
        decoder_.get(), choices_.OneOf({eGXJPEGUpsampleReplicate, eGXJPEGUpsampleLinear,
                                        eGXJPEGUpsampleSmooth, GXJPEGUpsamplingFilter{1}})));
  }

  void SetColorFormat() {
    Note(GXJPEGDecoderSetOutputColorFormat(decoder_.get(), GXJPEGColorFormat{choices_.Below(9)}));
  }

  // After the first time it reads nothing, but tells the colour format in force.
  bool ReadHeader() {
    const GXJPEGMarkerCallbacks markers = {
        .context = this,
        .want =
            [](void* context, uint8_t index, uint16_t length, GXJPEGSegmentRequest* request) {
              ByteVector& segment = static_cast<Session*>(context)->segment_;
              // A fresh buffer of just this length for each segment; the next request replaces it,
              // so one segment is held at a time.
              segment = ByteVector(length);
              if (index % 4 != 3) request->buffer = segment.data();
            },
        .deliver =
            [](void* context, uint8_t, uint32_t length, uint8_t* data, uint8_t wasRead) {
              if (wasRead) static_cast<Session*>(context)->digest_.Add(data, length);
            }};
    return Note(GXJPEGDecoderReadHeaderWithTables(
        decoder_.get(), wantsSegments_ ? &markers : nullptr, &description_, &tables_));
  }

  // The description of a reduced image does not tell; the largest frame header in the file does.
  uint64_t FramePixels() const {
    constexpr size_t kHeightOffset = 5;
    // The payload, not image_.rest, which shrinks as the decoder reads.
    const ByteSpan file = choices_.Payload();
    uint64_t most = 0;
    for (size_t i = 0; i + kHeightOffset + 4 <= file.size(); ++i) {
      // The scan goes by bytes, not by segments, so chance matches in other data count too; they
      // can only raise the result. Height lies 5 bytes after the 0xFF and width 7, both
      // big-endian.
      if (file[i] != 0xFF || file[i + 1] < 0xC0 || file[i + 1] > 0xC2) continue;
      const uint8_t* const size = &file[i + kHeightOffset];
      most =
          std::max(most, uint64_t{Impl::LoadBE<uint16_t>(size)} * Impl::LoadBE<uint16_t>(size + 2));
    }
    return most;
  }

  uint32_t ChannelCount() const {
    if (resamples_ || reduction_.mode == eGXJPEGDecodeCoefficients) {
      return description_.componentCount;
    }
    switch (description_.colorFormat) {
      case eGXJPEGColorGrey:
        return 1;
      case eGXJPEGColorCMYK:
      case eGXJPEGColorOpaqueRGB:
        return 4;
      case eGXJPEGColorNative:
        return description_.componentCount;
      default:
        return 3;
    }
  }

  Canvas Allocate(uint32_t rows) const {
    const McuSize mcu(tables_.quantization);
    const uint32_t paddedWidth = RoundUp<uint32_t>(description_.width, mcu.width);
    // Coefficients get whole MCUs in separate planes, whatever arrangement_ says: at an MCU width
    // of 16, 100 columns pad to 112 and a row takes 224 bytes.
    if (reduction_.mode == eGXJPEGDecodeCoefficients) {
      return {2 * paddedWidth, RoundUp(rows, mcu.height),
              ChannelCount(),  {.isPlanar = true},
              background_,     0};
    }
    const size_t inPlaceBytes =
        size_t{2} * description_.componentCount *
        (8 * description_.width + paddedWidth * RoundUp<uint32_t>(description_.height, mcu.height));
    // Spare room is given only where a progressive frame may be decoded in place; otherwise the
    // canvas ends at the last sample.
    const bool needsRoom = mayBeInPlace_ && tables_.frameType == eGXJPEGFrameProgressive;
    return {description_.width * reduction_.quarters / 4,
            rows * reduction_.quarters / 4,
            ChannelCount(),
            arrangement_,
            background_,
            needsRoom ? inPlaceBytes : 0};
  }

  // The reduced modes take their share of the row stride too, rounding towards zero.
  GXJPEGPlaneDescriptor AtFullSize(GXJPEGPlaneDescriptor planes) const {
    // Rounding up makes the engine's share come back exactly: a stride of 10 at 3 quarters goes in
    // as 14, and 14 * 3 / 4 is 10, where 13 would give 9. The sign is set aside so that both
    // directions round alike.
    const int64_t length = Impl::CeilDivide(std::abs(planes.rowStride) * 4, reduction_.quarters);
    planes.rowStride = planes.rowStride < 0 ? -length : length;
    return planes;
  }

  void DecodeWhole() {
    if (!ReadHeader()) return;
    const Canvas canvas = Allocate(description_.height);
    // This copy carries the enlarged stride; AddTo goes on using the real one in canvas.planes.
    const GXJPEGPlaneDescriptor planes = AtFullSize(canvas.planes);
    const GXJPEGColorFormat format = description_.colorFormat;
    if (Note(reduction_.h == 1 ? GXJPEGDecoderDecodeToBuffer(decoder_.get(), format, &planes)
                               : GXJPEGDecoderDecodeToReducedBuffer(decoder_.get(), format, &planes,
                                                                    reduction_.h, reduction_.v))) {
      canvas.AddTo(digest_);
    }
  }

  // A count of 0 stands for the next band.
  void DecodeRows(uint32_t count) {
    GXJPEGBandRectangle band;
    if (!ReadHeader() || !Note(GXJPEGDecoderGetImageSize(decoder_.get(), &band))) return;
    const uint32_t rowsLeft = description_.height - band.top;
    // The canvas holds only the rows left, while the engine gets count as it is: at full size,
    // with 100 rows and band.top at 96, a count of 16 meets 4 rows, so the engine must stop at the
    // end of the image itself.
    const Canvas canvas = Allocate(count == 0 ? band.rows : std::min(count, rowsLeft));
    const GXJPEGPlaneDescriptor planes = AtFullSize(canvas.planes);
    if (Note(count == 0 ? GXJPEGDecoderDecodeRows(decoder_.get(), &planes)
                        : GXJPEGDecoderDecodeRowsToPlanes(decoder_.get(), &planes, count))) {
      canvas.AddTo(digest_);
    }
  }

  bool Note(GXJPEGError status) { return digest_.Succeeded(status); }

  Choices choices_;
  uint8_t background_;
  Source image_ = {};
  Source tablesSource_ = {};
  ByteVector memory_;
  ByteVector segment_;
  Reduction reduction_ = {};
  Arrangement arrangement_ = {};
  bool resamples_ = false;
  bool mayBeInPlace_ = false;
  bool wantsSegments_ = false;
  GXJPEGImageDescription description_ = {};
  GXJPEGTableInfo tables_ = {};
  // Declared after image_, tablesSource_ and memory_, so the decoder is destroyed before the
  // sources and bytes it reads.
  Impl::Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> decoder_;
  Digest digest_;
};

}  // namespace

void DecodeWithEngine(ByteSpan input) {
  RunTwice([&](uint8_t background) { return Session(input, background).Run(); });
}

}  // namespace QUOR::Fuzz
