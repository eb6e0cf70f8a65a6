// Encoding at the JPEG engine's entry points. A stream that it completes must satisfy libjpeg.

#include <cmath>
#include <deque>
#include <optional>

#include "base/checked.h"
#include "base/owned.h"
#include "checks.h"
#include "formats/jpeg/engine.h"
#include "material.h"
#include "support/libjpeg_judge.h"
#include "targets.h"

namespace QUOR::Fuzz {
namespace {

using Impl::RoundUp;

// Bounds the drawn calls of one run, whatever the input holds; the closing encode in Run comes on
// top.
constexpr int kMaxCalls = 12;
// Caps the height in ChooseImage: an image 400 wide gets at most 100 rows.
constexpr uint64_t kMaxPixels = 40'000;

// Drives one encoder through one input. The choices decide the calls and their arguments, the
// payload gives tables and samples, and the encoder's output gathers in file_ through callbacks
// that hold a pointer to this object, so it must stay where it is while the encoder lives.
class Session {
 public:
  // choices_ must be declared before material_, which is built from its payload.
  explicit Session(ByteSpan input) : choices_(input), material_(choices_.Payload()) {}

  Digest Run() {
    Impl::InitializeJpegEngine();
    if (!Create()) return digest_;
    SetOptions();
    ChooseImage();
    // A failure does not end the sequence: calls after one must be safe too.
    for (int i = 0; i < kMaxCalls && Call(choices_.Below(kCallCount)); ++i) continue;
    // The drawn calls may leave the stream open, so a last call offers everything that is needed
    // to finish it. begun_ is also set after a whole encode, and then these rows go to an encoder
    // that has already finished.
    if (begun_) {
      EncodeRows(begun_->height);
    } else {
      EncodeWhole();
    }
    if (isComplete_) Judge();
    return digest_;
  }

 private:
  enum : uint32_t {
    kStop,
    kWhole,
    kBegin,
    kRows,
    // Does the same as kRows in Call, which gives rows two of the eight numbers.
    kMoreRows,
    kSegment,
    kOptions,
    kImage,
    kCallCount
  };

  // Returns false just for a number without a case, such as kStop, which ends the loop in Run. An
  // encoder call that fails still gives true.
  bool Call(uint32_t call) {
    switch (call) {
      case kWhole:
        EncodeWhole();
        break;
      case kBegin:
        // Copies the description, because a later kImage changes image_ while the stream keeps the
        // size it began with.
        if (Note(GXJPEGEncoderBeginEncode(encoder_.get(), &image_))) begun_ = image_;
        break;
      case kRows:
      case kMoreRows:
        EncodeRows(choices_.Below(40));
        break;
      case kSegment:
        WriteSegment();
        break;
      case kOptions:
        SetOptions();
        break;
      case kImage:
        ChooseImage();
        break;
      default:
        return false;
    }
    return true;
  }

  bool Create() {
    inputKind_ = choices_.OneOf({eGXJPEGInputPixels, eGXJPEGInputPixels, eGXJPEGInputPixels,
                                 eGXJPEGInputCoefficients, eGXJPEGInputCoefficientsWithoutTables});
    const GXJPEGEncodeParameters parameters = ChooseParameters();
    // The rare limit is from 0 to 2040 bytes: a byte of 10 lets 80 through. Otherwise nothing is
    // refused.
    capacity_ = choices_.Rarely(16) ? 8 * size_t{choices_.Byte()} : SIZE_MAX;
    const GXJPEGOutputCallbacks callbacks = {
        .context = this,
        .write =
            [](void* context, const uint8_t* data, uint32_t count, uint32_t*) {
              Session& self = *static_cast<Session*>(context);
              // Bytes are kept even when the write is then refused. So file_ is larger than
              // capacity_ exactly if a write has failed, which Judge relies on: with a limit of
              // 80, writes of 60 and 30 bytes leave 90.
              self.file_.insert(self.file_.end(), data, data + count);
              return self.file_.size() <= self.capacity_;
            },
        .flush = [](void* context) { static_cast<Session*>(context)->isComplete_ = true; }};
    GXJPEGEncoder* encoder = nullptr;
    Note(GXJPEGEncoderCreate(&callbacks, &parameters, &encoder, inputKind_));
    encoder_.reset(encoder);
    return encoder != nullptr;
  }

  GXJPEGEncodeParameters ChooseParameters() {
    GXJPEGEncodeParameters parameters;
    GXJPEGEncoderInitParameters(&parameters);
    parameters.custom = material_.tables.quantization;
    parameters.dc = material_.tables.dc;
    parameters.ac = material_.tables.ac;
    // Coefficients mostly get the client's tables and baseline mode, and rarely fall through to
    // the free choice that pixels have.
    if (TakesCoefficients() && !choices_.Rarely(16)) {
      parameters.qualityLevel = eGXJPEGQualityCustom;
      parameters.mode = eGXJPEGModeBaseline;
      parameters.method = eGXJPEGMethodClientTables;
      return parameters;
    }
    const GXJPEGQualityLevel builtIn{choices_.Below(14)};
    parameters.qualityLevel = choices_.OneOf(
        {builtIn, builtIn, eGXJPEGQualityCustom, eGXJPEGQualityCustom, eGXJPEGQualityScaled,
         eGXJPEGQualityTunedLow, eGXJPEGQualityTunedMedium, eGXJPEGQualityTunedHigh});
    parameters.mode =
        GXJPEGEncodeMode{choices_.OneOf({0u, 1u, 1u, 2u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})};
    parameters.method = GXJPEGEncodeMethod{choices_.Below(6)};
    if (parameters.qualityLevel == eGXJPEGQualityScaled) parameters.scaled = ChooseScale();
    return parameters;
  }

  GXJPEGScaleInfo ChooseScale() {
    const auto real = [&] {
      // Zero, negative, huge and non-finite scales are meant to reach the encoder's own handling
      // of them.
      return choices_.OneOf({1.0f, 0.01f, 0.4f, 3.0f, 0.0f, -1.0f, 1e30f, NAN, INFINITY});
    };
    GXJPEGScaleInfo info = {real(), real(), choices_.Byte(),
                            choices_.OneOf<uint16_t>({255, 1, 40, 0, 65535})};
    for (size_t c = 0; c < std::size(info.horizontalSampling); ++c) {
      info.horizontalSampling[c] = choices_.OneOf({1, 1, 1, 2, 2, 3, 4, 0});
      info.verticalSampling[c] = choices_.OneOf({1, 1, 1, 2, 2, 3, 4, 0});
    }
    return info;
  }

  void SetOptions() {
    GXJPEGEncodeOptions options;
    // Starts from the encoder's present options, so that fields not chosen below keep their
    // values.
    GXJPEGEncoderGetOptions(encoder_.get(), &options);
    options.threadCount = choices_.OneOf({1, 2, 3, 0, 9});
    const uint32_t bits = choices_.Byte();
    // A byte of 0 gives SIMD on, the other two off, and pool workers. A byte of 0x0B gives SIMD
    // off, the alternate path on, no clipping, and inline workers.
    options.simdEnabled = ~bits & 1;
    options.alternateSimdPath = bits >> 1 & 1;
    options.useClipping = bits >> 2 & 1;
    using GXThreading::WorkerKind;
    if (!choices_.Rarely(32)) {
      FillWorkerFunctionTable(&options.scheduler,
                              bits >> 3 & 1 ? WorkerKind::kInline : WorkerKind::kPool);
    }
    Note(GXJPEGEncoderSetOptions(encoder_.get(), &options));
  }

  void ChooseImage() {
    constexpr uint8_t kComponents[] = {3, 3, 1, 3, 4, 3, 4, 2, 4};
    image_.width = static_cast<uint16_t>(choices_.Side());
    // Width times height stays within kMaxPixels. The inner maximum keeps a width of 0 from
    // dividing by zero.
    image_.height = static_cast<uint16_t>(
        std::min<uint64_t>(choices_.Side(), kMaxPixels / std::max<uint32_t>(image_.width, 1)));
    // Gives 0 to 8, the valid indexes of kComponents; a byte of 0 gives format 1, and a byte of 8
    // gives format 0.
    image_.colorFormat = GXJPEGColorFormat{(1 + choices_.Byte()) % 9u};
    // Now and then the count is drawn from 0 to 5 without regard to the format, so the two may
    // disagree.
    image_.componentCount =
        choices_.Rarely(4) ? choices_.Below(6) : kComponents[image_.colorFormat];
  }

  void WriteSegment() {
    const auto length = static_cast<uint16_t>(choices_.Number(200));
    // Ends exactly after the segment, so a read past its length faults. It must outlive the call
    // below.
    const ReadOnlyBytes data(material_.samples, length);
    // libjpeg would look into segments 0 and 14.
    const uint8_t index = choices_.OneOf({1, 2, 13, 15, 16});
    Note(GXJPEGEncoderWriteApplicationData(encoder_.get(), {data.data(), length, index}));
  }

  // The planes are good until the next call.
  GXJPEGPlaneDescriptor Planes(const GXJPEGImageDescription& image, uint32_t rows) {
    // componentCount can be 0 or 5 here, but the planes filled below stay within four.
    const uint32_t channels = std::clamp<uint32_t>(image.componentCount, 1, 4);
    // Bit 0 gives each channel its own buffer, bit 1 adds a filler byte to each pixel, bits 2 and
    // 3 add 0 to 3 bytes to each row, bit 4 reverses the channels, and bits 5 to 7, if all are
    // set, store the rows from the bottom up. Coefficients have just bit 0.
    const uint32_t bits = TakesCoefficients() ? 1 : choices_.Byte();
    const uint32_t perBuffer = bits & 1 ? 1 : channels;
    const uint32_t pixelBytes = perBuffer + (bits >> 1 & 1);
    uint32_t width = std::max<uint32_t>(image.width, 1);
    if (TakesCoefficients()) {
      const McuSize mcu(material_.tables.quantization);
      // Coefficient rows cover whole MCUs, and width now counts bytes: 20 pixels with an MCU of 16
      // become 32 coefficients, or 64 bytes. The factors come from the payload, so the MCU is
      // capped at 32.
      width = sizeof(int16_t) * RoundUp(width, std::min(mcu.width, 32u));
      rows = RoundUp(rows, std::min(mcu.height, 32u));
    }
    const int64_t rowBytes = int64_t{width} * pixelBytes + (bits >> 2 & 3);
    // The offset of the last row. No rows count as one, so the buffer is never empty.
    const int64_t lastRow = (std::max(rows, 1u) - 1) * rowBytes;
    const bool isReversed = bits >> 4 & 1;
    const bool isBottomUp = bits >> 5 == 7;

    GXJPEGPlaneDescriptor planes = {.columnStride = pixelBytes,
                                    .rowStride = isBottomUp ? -rowBytes : rowBytes,
                                    .planeCount = static_cast<uint8_t>(channels)};
    buffers_.clear();
    for (uint32_t i = 0; i < channels / perBuffer; ++i) {
      // Stops at the last sample, without the filler or row padding after it. Ten RGB pixels with
      // filler, 2 spare bytes a row and 5 rows take 168 + 36 + 3 = 207 bytes, and a read of the
      // final filler byte faults.
      buffers_.emplace_back(material_.samples, lastRow + (width - 1) * pixelBytes + perBuffer);
    }
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t place = isReversed ? channels - 1 - c : c;
      // The quotient picks the buffer and the remainder the byte within a pixel: reversed RGB puts
      // channel 0 at byte 2 of one shared buffer, or at the start of buffer 2 if planar. The cast
      // only fits the descriptor's type; the pages stay write-protected.
      planes.planes[c] = const_cast<uint8_t*>(buffers_[place / perBuffer].data()) +
                         place % perBuffer + (isBottomUp ? lastRow : 0);
    }
    return planes;
  }

  void EncodeWhole() {
    const GXJPEGPlaneDescriptor planes = Planes(image_, image_.height);
    if (!Note(GXJPEGEncoderEncodeFromBuffer(encoder_.get(), &image_, &planes))) return;
    if (!isComplete_) Fail("a whole image did not complete the stream");
    begun_ = image_;
  }

  void EncodeRows(uint32_t count) {
    // Before anything has begun, the current image stands in, so that rows also reach the encoder
    // out of order.
    const GXJPEGImageDescription image = begun_.value_or(image_);
    const GXJPEGBandPosition band = {.firstRow = static_cast<uint16_t>(choices_.Below(40)),
                                     .orderCheck = choices_.Rarely(8),
                                     .rowCount = static_cast<uint16_t>(count),
                                     .rowLength = image.width};
    // The band announces count rows, but pixel memory ends with the image: 39 rows of a 10-row
    // image get 10, and reading an eleventh faults.
    const GXJPEGPlaneDescriptor planes = Planes(image, std::min<uint32_t>(count, image.height));
    Note(GXJPEGEncoderEncodeRows(encoder_.get(), band, &planes));
  }

  void Judge() {
    if (file_.size() > capacity_) Fail("a stream was completed after a failed write");
    digest_.Add(file_);
    // Such a stream lacks tables that libjpeg needs, so just its bytes go into the digest.
    if (inputKind_ == eGXJPEGInputCoefficientsWithoutTables) return;
    try {
      const Test::Libjpeg::Coefficients read = Test::Libjpeg::ReadCoefficients(file_);
      if (read.width != begun_->width || read.height != begun_->height) Fail("the size is wrong");
    } catch (const std::runtime_error& refusal) {
      Fail(refusal.what());
    }
  }

  bool TakesCoefficients() const { return inputKind_ != eGXJPEGInputPixels; }
  bool Note(GXJPEGError status) { return digest_.Succeeded(status); }

  Choices choices_;
  Material material_;
  GXJPEGInputKind inputKind_ = eGXJPEGInputPixels;
  GXJPEGImageDescription image_ = {};
  std::optional<GXJPEGImageDescription> begun_;
  // A deque, because ReadOnlyBytes can be neither copied nor moved, and adding to its end leaves
  // the elements in place.
  std::deque<ReadOnlyBytes> buffers_;
  ByteVector file_;
  size_t capacity_ = SIZE_MAX;
  bool isComplete_ = false;
  // Declared after file_ and isComplete_, so it is destroyed before the members that its callbacks
  // use.
  Impl::Owned<GXJPEGEncoder, GXJPEGEncoderDestroy> encoder_;
  Digest digest_;
};

}  // namespace

void EncodeWithEngine(ByteSpan input) {
  RunTwice([&](uint8_t) { return Session(input).Run(); });
}

}  // namespace QUOR::Fuzz
