// Encoding through the exports: the choices are format, options, layout and calls, and the payload
// is pixels and metadata. The host may describe nonsense, but its buffers are as large as it said.

#include <cmath>
#include <deque>
#include <optional>

#include "base/checked.h"
#include "checks.h"
#include "encoder_setup.h"
#include "support/decoding.h"
#include "support/jxr_files.h"
#include "support/libjpeg_judge.h"
#include "targets.h"

namespace QUOR::Fuzz {
namespace {

using namespace Test;
using Impl::CeilDivide;
using Impl::RoundUp;

constexpr int kMaxCalls = 12;
// No further write is made once so many pixels have been handed over.
constexpr uint64_t kPixelBudget = 70'000;
// Buffers() takes each write's cost from this, so one 8-bit RGB image of 48 by 25 pixels spends
// all 1,200.
constexpr uint64_t kAvifPixelBudget = 1'200;

// A file that an encoder has called complete.
void JudgeFile(QUORFormatCode format, ByteSpan file) {
  if (format == eQUORFormatRAW) return;
  if (format == eQUORFormatPDF) {
    const std::string text(file.begin(), file.end());
    // At most three bytes may follow the five characters of the last end marker, which leaves room
    // for a line end.
    if (!text.starts_with("%PDF") || text.rfind("%%EOF") + 8 < text.size()) Fail("no whole PDF");
    return;
  }
  if (format == eQUORFormatJXR) return void(ReadJXR(file));
  // Our own decoder forgives damage in the entropy-coded data.
  if (format == eQUORFormatJPEG) Libjpeg::ReadCoefficients(file);
  const Decoding decoding(file);
  // The first image is decoded whatever the format. WebP stops there, and the others go on until
  // NextImage() answers false.
  do {
    decoding.FillParts();
  } while (format != eQUORFormatWEBP && decoding.NextImage());
}

// Drives one encoder through a chosen sequence of calls and keeps a model of what it accepted.
// Buffers are sized and files judged by that model, so its fields change only after a call has
// succeeded. The exception is planeCount_, which the session sets by itself.
class Session {
 public:
  Session(QUORFormatCode format, Choices& choices, const Material& material)
      : format_(format),
        choices_(choices),
        material_(material),
        encoder_(format, choices, material),
        pixelsLeft_(format == eQUORFormatAVIF ? kAvifPixelBudget : kPixelBudget) {}

  Digest Run() {
    Describe();
    // A failure does not end the sequence: calls after one must be safe too.
    for (int i = 0; i < kMaxCalls && Call(choices_.Below(kCallCount)); ++i) continue;
    // Whatever the calls left undone is written now, so that most sequences can end in a file.
    // Bands may have counted past the last row, and the min keeps the subtraction from wrapping:
    // 30 rows less 48 gives 0.
    if (hasHeader_) {
      WriteRows(size_.height - std::min(rowsWritten_, size_.height));
    } else if (!isComplete_) {
      Write();
    }
    Finish();
    encoder_.Close();
    digest_.Add(encoder_.File());
    return digest_;
  }

  // Meant to follow Run(), which settles isComplete_. An incomplete file is not decoded at all,
  // and a runtime error from the decoding of a complete one becomes a fault.
  void Judge() const {
    try {
      if (isComplete_) JudgeFile(format_, encoder_.File());
    } catch (const std::runtime_error& refusal) {
      Fail((std::string("a complete file does not decode: ") + refusal.what()).c_str());
    }
  }

 private:
  // kStop must stay 0, since exhausted choices read as zeros and so end the sequence. kCallCount
  // must stay last, being the limit for the draw.
  enum : uint32_t {
    kStop,
    kWrite,
    kNextImage,
    kHeader,
    kRows,
    kFinish,
    kBand,
    kDescribe,
    kOddSetting,
    kPalette,
    kResampling,
    kMetadata,
    kProgress,
    kCallCount
  };

  bool Call(uint32_t call) {
    switch (call) {
      case kWrite:
        Write();
        break;
      case kNextImage:
        NextImage();
        break;
      case kHeader:
        if (Note(QUOREncoderWriteHeader(encoder_))) hasHeader_ = true;
        break;
      case kRows:
        WriteRows(choices_.Below(40));
        break;
      case kFinish:
        Finish();
        break;
      case kBand:
        SetBand();
        break;
      case kDescribe:
        Describe();
        break;
      case kOddSetting:
        ChangeOneSetting();
        break;
      case kPalette:
        SetPalette();
        break;
      case kResampling:
        SetResampling();
        break;
      case kMetadata:
        SetMetadata();
        break;
      case kProgress:
        WatchProgress();
        break;
      default:
        return false;
    }
    return true;
  }

  // Describing

  // A description that is sound in itself, whether or not the format takes it.
  void Describe() {
    struct Colors {
      uint32_t space;
      uint32_t count;
    };
    const Colors colors = choices_.OneOf<Colors>({{eQUORColorSpaceRGB, 3},
                                                  {eQUORColorSpaceRGB, 3},
                                                  {eQUORColorSpaceRGB, 3},
                                                  {eQUORColorSpaceGrey, 1},
                                                  {eQUORColorSpaceIndexed, 1},
                                                  {eQUORColorSpaceCMYK, 4},
                                                  {eQUORColorSpaceInvertedCMYK, 4},
                                                  {eQUORColorSpaceWhiteIsZero, 1}});
    const bool hasAlpha = choices_.Rarely(3);
    const uint32_t depth = choices_.OneOf({8, 8, 8, 8, 8, 16, 16, 1});
    // The size comes first because the row bytes below are computed from size_. If the encoder
    // refuses the new size, the last accepted one serves.
    SetSize();
    Note(QUOREncoderSetCommonColorBitDepth(encoder_, depth));
    Note(QUOREncoderSetColorSpace(encoder_, colors.space));
    if (hasAlpha) Note(QUOREncoderSetTransparencyType(encoder_, eQUORTransparencyAlpha));
    if (colors.space == eQUORColorSpaceIndexed) SetPalette();

    planeCount_ = encoder_.takesPlanes ? colors.count : 1;
    const uint32_t components = encoder_.takesPlanes ? 1 : colors.count + hasAlpha;
    // One time in six a pixel has a sample more than its components, which no entry of the order
    // names.
    const uint32_t samples = components + choices_.Rarely(6);
    std::vector<uint32_t> order(components);
    // For encoders that take frames the odds are turned round: reversed colours are then the usual
    // case and the natural order the rare one.
    const bool isReversed = choices_.Rarely(3) != encoder_.takesFrames;
    const uint32_t shift = choices_.Rarely(6);
    for (uint32_t c = 0; c < components; ++c) {
      const bool isColor = c < colors.count && !encoder_.takesPlanes;
      // Alpha keeps its place behind the colours when they are reversed, and the shift then
      // rotates all places. RGB with alpha in four samples gives 2, 1, 0, 3 without a shift and 3,
      // 2, 1, 0 with one.
      order[c] = ((isReversed && isColor ? colors.count - 1 - c : c) + shift) % samples;
    }
    // Rows end on whole bytes, so 13 pixels of one bit take 2 bytes. Padding of 1 or 6 bytes may
    // follow.
    const uint64_t packed = CeilDivide(uint64_t{size_.width} * samples * depth, 8);
    SetLayout(order, samples * depth, packed + choices_.OneOf({0, 0, 0, 1, 6}));
  }

  void SetSize() {
    // Elements in braces are evaluated from left to right, so the width is always drawn before the
    // height.
    const QUORDimension size = {choices_.Side(), choices_.Side()};
    if (!Note(QUOREncoderSetImageSize(encoder_, size))) return;
    size_ = size;
    widest_ = std::max(widest_, size.width);
  }

  // Only part 0 is described, even when the encoder takes planes. After a refusal the earlier row
  // bytes stay in force for later writes.
  void SetLayout(const std::vector<uint32_t>& order, uint32_t bitsPerPixel, uint64_t rowBytes) {
    if (Note(QUOREncoderSetPixelPartInfoBigFilesSupported(encoder_, 0, order.size(), order.data(),
                                                          bitsPerPixel, rowBytes,
                                                          rowBytes * size_.height))) {
      bitsPerPixel_ = bitsPerPixel;
      rowBytes_ = rowBytes;
    }
  }

  // Unlike Describe(), this may leave the settings at odds with each other: a depth, colour space
  // or layout is changed alone and need not make sense.
  void ChangeOneSetting() {
    switch (choices_.Below(6)) {
      case 0:
        return SetSize();
      case 1:
        Note(QUOREncoderSetCommonColorBitDepth(encoder_, choices_.Number(33)));
        return;
      case 2:
        Note(QUOREncoderSetColorSpace(encoder_, choices_.Number(10)));
        return;
      case 3:
        Note(QUOREncoderSetTransparencyType(encoder_, choices_.Number(7)));
        return;
      case 4:
        // The encoder is not told. The next write simply brings 0 to 5 buffers, whatever the
        // description calls for.
        planeCount_ = choices_.Below(6);
        return;
      default:
        std::vector<uint32_t> order(1 + choices_.Below(9));
        // The first four entries are scrambled and may repeat or lie far out of range; a drawn 0
        // leaves an entry natural. Entry 1 with a drawn 3 becomes 2.
        for (uint32_t c = 0; c < order.size(); ++c) order[c] = c < 4 ? c ^ choices_.Number(8) : c;
        const uint32_t bitsPerPixel = choices_.Flag() ? 8 * choices_.Below(12) : choices_.Below(70);
        const uint64_t packed = CeilDivide(uint64_t{size_.width} * bitsPerPixel, 8);
        // Row bytes of 0 leave the stride open, and RowBytes() then supplies a size for the
        // buffers.
        SetLayout(order, bitsPerPixel,
                  choices_.OneOf<uint64_t>({packed, 0, packed + 3, packed / 2, size_.width, 1}));
    }
  }

  void SetPalette() {
    static constexpr uint32_t kDepths[] = {8, 8, 8, 8};
    const uint32_t count = choices_.OneOf({256, 256, 16, 4, 2, 1, 100, 0, 257});
    // BMP reads three bytes an entry whatever it is told.
    const uint32_t components = choices_.Rarely(8) ? (format_ == eQUORFormatBMP ? 4 : 1) : 3;
    // The block is exactly as large as the count and components say, and it is kept for the life
    // of the session.
    const ReadOnlyBytes& entries = palettes_.emplace_back(material_.samples, count * components);
    Note(QUOREncoderSetPaletteInfo(encoder_, count, components, 0, kDepths, 8, entries.data()));
    if (choices_.Flag()) {
      Note(QUOREncoderSetPaletteTransparencyType(encoder_, eQUORTransparencySingleIndex));
      Note(QUOREncoderSetPaletteFullyTransparentIndex(encoder_, choices_.Number(20)));
    }
  }

  void SetResampling() {
    const uint32_t method = choices_.Number(11);
    const QUORDimension target = {choices_.Below(140), choices_.Below(140)};
    // The accepted method and target are remembered because Buffers() prices later writes by them.
    if (Note(QUOREncoderSetImageResampling(encoder_, method, target))) {
      method_ = method;
      target_ = target;
    }
  }

  void SetBand() {
    const bool isNext = !choices_.Rarely(8);
    const QUORDimension size = {isNext ? size_.width : choices_.Side(),
                                choices_.OneOf({16u, 32u, size_.height, 48u, 1u, 7u, 0u})};
    // Seven times in eight the band continues where the rows written so far end; otherwise it may
    // overlap them or leave a gap.
    const QUORPoint origin = {0, isNext ? rowsWritten_ : choices_.Below(40)};
    const uint8_t flag = encoder_.takesCoefficients != choices_.Rarely(8);
    if (!Note(QUOREncoderSetTileInfo(encoder_, size, origin, flag))) return;
    // Formats differ in how they return to whole images: TIFF by a flag of 0, the others by a
    // height of 0. So for TIFF a set band_ also means that coefficients are due, which Write()
    // relies on.
    const bool isWhole = format_ == eQUORFormatTIFF ? flag == 0 : size.height == 0;
    band_ = isWhole ? std::nullopt : std::optional(size);
  }

  void SetMetadata() {
    const uint32_t kind = choices_.Below(10);
    const uint32_t number = choices_.Number(200);
    // The cap keeps blocks small and the cast within range: an edge such as UINT32_MAX becomes
    // 140,000, while 65,536 stays as it is. The block lives only until this method returns, unlike
    // palettes and pixels.
    const int32_t size = static_cast<int32_t>(std::min(number, 140'000u));
    const ReadOnlyBytes block(material_.samples, size);
    static constexpr QUORError (*kSetters[])(Encoder*, const uint8_t*, int32_t) = {
        QUOREncoderSetICCProfile, QUOREncoderSetXMPData, QUOREncoderSetIPTCData,
        QUOREncoderSetEXIF_1_Data, QUOREncoderSetEXIF_3_Data};
    if (kind < std::size(kSetters)) {
      Note(kSetters[kind](encoder_, block.data(), size));
    } else if (kind == 5) {
      Note(QUOREncoderSetMetaDataBlob(encoder_, format_, choices_.Below(7), block.data(), size));
    } else if (kind == 6) {
      const char* name = choices_.OneOf({"prIv", "prIv", "prIV", "pr1v"});
      const uint8_t prefixSize = choices_.Byte();
      Note(QUORWritePrivateChunk(encoder_, name, prefixSize, choices_.Number(11), size,
                                 block.data()));
    } else if (kind == 7) {
      const double dots = choices_.OneOf({72.0, 0.0, 0.4, -3.0, 7e4, 1e300, double{NAN}});
      Note(QUOREncoderSetImageResolution(encoder_, static_cast<int32_t>(number % 5), dots, 96));
    } else {
      Note(QUOREncoderSetMetaDataIntegerValue(encoder_, format_, choices_.Below(4), number));
    }
  }

  void WatchProgress() {
    reportsLeft_ = choices_.Below(12);
    QUORProgressCallback callback;
    callback.progress = [](void* context, uint32_t done, uint32_t total) {
      if (done > total) Fail("progress beyond the total");
      Session& self = *static_cast<Session*>(context);
      // With 2 reports left, the third is the one that stops. The counter wraps after that, but
      // wasStopped_ stays set, so every later report is answered with false too.
      self.wasStopped_ |= self.reportsLeft_-- == 0;
      return !self.wasStopped_;
    };
    // The callback gets this object's address, so the session must stay where it is while the
    // encoder can report.
    Note(QUOREncoderRegisterProgressCallback(encoder_, callback, this));
  }

  // Writing

  // Without row bytes of the host's own, a buffer must do for the largest pixel that can be meant.
  uint64_t RowBytes() const {
    // Nine samples of 16 bits make 18 bytes a pixel, so a widest accepted size of 48 pixels gives
    // rows of 864 bytes.
    constexpr uint32_t kLargestPixel = 9 * sizeof(uint16_t);
    return rowBytes_ != 0 ? rowBytes_ : widest_ * std::max(kLargestPixel, bitsPerPixel_ / 8 + 1);
  }

  // Answers with no buffers if they would cost too much time.
  std::optional<std::vector<const void*>> Buffers(uint32_t count, uint64_t rowBytes,
                                                  uint32_t rows) {
    // Wide rows count by their bytes, a sixteenth of them standing for a pixel. A 48 by 10 image
    // with rows of 864 bytes costs 54 * 10 = 540. Enlarging it with details preserved multiplies
    // that by 464, to 250,560, which is over the budget.
    const uint64_t cost = std::max<uint64_t>(size_.width, rowBytes / 16) * rows *
                          ResamplePixelCost(method_, size_, target_);
    if (cost > pixelsLeft_) return std::nullopt;
    pixelsLeft_ -= cost;

    // Each write begins at another place, so that frames differ.
    const ByteSpan samples = material_.samples;
    const ByteSpan pattern = samples.subspan(std::min(2 * writeCount_++, samples.size()));
    // This ends the life of the previous write's buffers, so pointers from an earlier call must
    // not be used again.
    pixels_.clear();
    std::vector<const void*> buffers;
    while (buffers.size() < count) {
      buffers.push_back(pixels_.emplace_back(pattern, rowBytes * rows).data());
    }
    return buffers;
  }

  void Write() {
    uint32_t rows = band_ ? std::min(band_->height, size_.height) : size_.height;
    const bool isCoefficients = band_ && format_ == eQUORFormatTIFF;
    const McuSize mcu(material_.tables.quantization);
    // Coefficient planes cover whole MCUs of 16-bit values. With MCUs of 16 by 16, a band of 50 by
    // 20 needs 64 coefficients, or 128 bytes, a row and 32 rows.
    auto buffers = isCoefficients ? Buffers(material_.tables.quantization.componentCount % 8,
                                            sizeof(int16_t) * RoundUp(band_->width, mcu.width),
                                            RoundUp(rows, mcu.height))
                                  : Buffers(planeCount_, RowBytes(), rows);
    if (!buffers) return;
    if (!Note(QUOREncoderWritePixelPartBuffers(encoder_, buffers->data(), buffers->size()))) {
      return NoteFailedWrite();
    }
    rowsWritten_ += rows;
    // Bands count at full height even where the last overhangs: three of 16 rows make 48 and
    // complete an image of 40.
    const bool isWhole = !band_ || rowsWritten_ >= size_.height;
    if (format_ == eQUORFormatTIFF) {
      isComplete_ = false;
      // A TIFF page is not yet a complete file; NextImage() settles that. Where the encoder skips
      // pixels, a pixel write cannot make the page whole, but it does not undo one that already
      // was.
      hasWholePage_ = isWhole && (isCoefficients || !encoder_.skipsPixels || hasWholePage_);
    } else if (isWhole && !encoder_.takesFrames && !wasStopped_) {
      isComplete_ = true;
    }
  }

  void WriteRows(uint32_t count) {
    auto buffers = Buffers(planeCount_, RowBytes(), count);
    if (!buffers) return;
    const uint32_t first = choices_.Rarely(8) ? choices_.Number(40) : rowsWritten_;
    const bool isPng = format_ == eQUORFormatPNG;
    // For PNG the count comes before the first row, for the others after it.
    if (Note(QUOREncoderEncodeNRows(encoder_, buffers->data(), buffers->size(),
                                    isPng ? count : first, isPng ? first : count))) {
      rowsWritten_ += count;
    }
  }

  // A file of several images is as good as its last.
  void NoteFailedWrite() {
    // For the other formats a failed write leaves an earlier verdict of completeness standing.
    if (format_ == eQUORFormatTIFF || format_ == eQUORFormatGIF) {
      isComplete_ = hasWholePage_ = false;
    }
  }

  void NextImage() {
    if (!Note(QUOREncoderEncodeNextImage(encoder_))) return NoteFailedWrite();
    // Only a closed TIFF page starts the model afresh. hasWholePage_ stays set, so a further
    // successful call without a new write still leaves the file complete.
    if (format_ != eQUORFormatTIFF || !hasWholePage_) return;
    isComplete_ = true;
    rowsWritten_ = 0;
    band_.reset();
  }

  void Finish() {
    if (format_ == eQUORFormatTIFF) return NextImage();
    if (!Note(QUOREncoderFinishEncoding(encoder_))) return;
    // For files written by rows, success of the finishing call is not enough: the header and all
    // rows must have been accepted, and no report may have asked for a stop.
    const bool hasAllRows = hasHeader_ && rowsWritten_ >= size_.height && !wasStopped_;
    if (format_ == eQUORFormatPNG || encoder_.takesFrames || hasAllRows) isComplete_ = true;
  }

  bool Note(QUORError code) { return digest_.Succeeded(code); }

  QUORFormatCode format_;
  Choices& choices_;
  const Material& material_;
  // Both are declared before encoder_ and so outlive it. A deque does not move its elements as it
  // grows, which keeps the addresses of earlier blocks valid.
  std::deque<ReadOnlyBytes> palettes_;
  std::deque<ReadOnlyBytes> pixels_;
  EncoderSetup encoder_;

  // What the encoder has accepted.
  QUORDimension size_;
  uint32_t widest_ = 0;
  uint32_t bitsPerPixel_ = 0;
  uint64_t rowBytes_ = 0;
  uint32_t method_ = eQUORResamplingNone;
  QUORDimension target_;
  std::optional<QUORDimension> band_;
  bool hasHeader_ = false;
  uint32_t rowsWritten_ = 0;
  bool hasWholePage_ = false;
  bool isComplete_ = false;

  uint32_t planeCount_ = 1;
  uint64_t pixelsLeft_;
  size_t writeCount_ = 0;
  uint32_t reportsLeft_ = 0;
  bool wasStopped_ = false;
  Digest digest_;
};

}  // namespace

// The list must not be empty, since its size is the divisor of the draw. The format is drawn
// before anything else, and each run starts again from the same input, so both make the same
// choices.
void EncodeFormats(std::span<const QUORFormatCode> formats, ByteSpan input) {
  bool isJudged = false;
  RunTwice([&](uint8_t) {
    Choices choices(input);
    const Material material(choices.Payload());
    std::optional<Session> session;
    const QUORFormatCode format = formats[choices.Below(formats.size())];
    // A setup that fails gives an empty digest, so the two runs agree only if both fail or both
    // get through.
    if (CodeOf([&] { session.emplace(format, choices, material); })) return Digest();
    const Digest digest = session->Run();
    // Only the first run's file is decoded. The digest covers the file's bytes, so the comparison
    // in RunTwice() answers for the second.
    if (!std::exchange(isJudged, true)) session->Judge();
    return digest;
  });
}

}  // namespace QUOR::Fuzz
