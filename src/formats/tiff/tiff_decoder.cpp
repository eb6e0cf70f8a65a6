#include "formats/tiff/jpeg_bands.h"
#include "formats/tiff/jpeg_strile.h"
#include "formats/tiff/libtiff_reader.h"
#include "formats/tiff/raw_reader.h"
#include "formats/tiff/tiff_format.h"

namespace QUOR::Impl {
namespace {

using namespace Tiff;
using namespace std::string_view_literals;

// The most that a band of strips decoded by our own means may hold, when it is resampled.
constexpr uint64_t kMaxRawBandBytes = uint64_t{16} << 20;

class TiffDecoder final : public Decoder {
 public:
  TiffDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return info_.grid.image; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  bool GetDirectDecode(QUORFormatType) override;

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override;
  bool DecodeNextTile() override;
  void SkipTile() override {}  // Bands are read by their number.
  uint32_t GetRemainingTileCount() override { return BandCount() - band_; }
  bool DecodeNextImage() override;

  ByteView GetICCProfile() override { return file_.Blob(TIFFTAG_ICCPROFILE); }
  ByteView GetXMPData() override { return file_.Blob(TIFFTAG_XMLPACKET); }
  ByteView GetIPTCData() override { return file_.Blob(TIFFTAG_RICHTIFFIPTC); }

 private:
  void BeginPage();
  void Describe();
  std::optional<PaletteInfo> DescribeColorMap();
  bool Resamples() const { return targetSize_.AppliesTo(info_.grid.image); }
  uint32_t BandCount() const { return CeilDivide(info_.grid.image.height, bandHeight_); }
  Range BandRows() const;
  Reduction ChooseReduction();
  void ReadRows(Reduction reduction, uint8_t* pixels);
  void FillResampled(uint8_t* destination);
  void FillResampledFromRawStriles(Reduction reduction, const PixelLayout& decoded,
                                   uint8_t* destination);
  void FillResampledFromJpegBands(Reduction reduction, const PixelLayout& decoded,
                                  uint8_t* destination);
  bool StopsOnError() const;
  bool ReadsRawBands() const;
  // What the host failed is the cause of whatever failed after it.
  template <class Read>
  void HostFirst(Read&& read) {
    const QUORError code = CatchError(read);
    file_.CheckHost();
    ThrowIfError(code);
  }
  std::optional<std::array<const uint16_t*, 3>> ColorMap() const;

  InputFile file_;
  TiffImageInfo info_;
  uint32_t bandHeight_ = 0;
  uint32_t band_ = 0;
  Bytes palette_;
};

TiffDecoder::TiffDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatTIFF), file_(stream) {
  options.RequireInterleaved();
  Require(options.colorSpace != eQUORColorSpaceOptionBGR, eQUORErrorUnsupportedColorSpaceOption);
  Require(!options.DropsAlpha(), eQUORErrorNotSupported);
  info_ = AnalyzeDirectory(file_, options);
  Require(!IsEmpty(info_.grid.image), eQUORErrorInvalidDimensions);
  BeginPage();
}

bool TiffDecoder::DecodeNextImage() {
  const bool moved = file_.NextDirectory();
  if (moved) info_ = AnalyzeDirectory(file_, options_);
  BeginPage();
  return moved;
}

void TiffDecoder::BeginPage() {
  bandHeight_ = std::max(info_.grid.image.height, 1u);
  band_ = 0;
  Describe();
}

// Components past the colours are alpha, if the page has it, and filler.
void TiffDecoder::Describe() {
  const PixelLayout& layout = info_.layout;
  const uint32_t colors = info_.DeliveredColorCount();
  description_ = PixelDescription::Colors(colors, layout.bitDepth);
  for (uint32_t c = colors; c < layout.componentCount; ++c) {
    const bool isAlpha = info_.HasAlpha() && c == colors;
    description_.SetComponent(
        c, {layout.bitDepth, isAlpha ? eQUORComponentAlpha : eQUORComponentFiller});
  }
  description_.componentCount = layout.componentCount;
  description_.sourceBitDepth = static_cast<uint8_t>(info_.bitsPerSample);
  description_.colorSpace = info_.colorSpace;
  description_.transparency = info_.transparency;
  const std::optional<PaletteInfo> palette = DescribeColorMap();
  description_.hasPalette = palette.has_value();
  if (palette) {
    description_.palette = palette;
  } else {
    // A page without a palette answers with an empty one that says so in its reserved field.
    description_.palette->reserved = 0;
  }
  description_.ListPaletteChannels();
}

bool TiffDecoder::GetDirectDecode(QUORFormatType) {
  if (!info_.IsJpeg()) return false;
  Bytes storage;
  return JpegStrile(file_.ReadRawStrile(0, storage), file_.Blob(TIFFTAG_JPEGTABLES), {})
      .CanDecodeDirect();
}

// Bands

bool TiffDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  if (Resamples()) return bytes == kUnlimitedBudget;
  const uint32_t height = info_.grid.image.height;
  const uint32_t strileHeight = info_.grid.strile.height;
  if (!info_.IsBanding() || strileHeight == height) return true;
  Require(strileHeight != 0 && info_.layout.rowBytes != 0, eQUORErrorFailed);

  const uint64_t rows = bytes / info_.layout.rowBytes;
  if (rows < std::min(strileHeight, height)) return false;
  bandHeight_ = rows >= height ? height : static_cast<uint32_t>(rows / strileHeight * strileHeight);
  return true;
}

// Empty after the last band.
Range TiffDecoder::BandRows() const {
  const auto topOf = [&](uint64_t band) {
    return static_cast<uint32_t>(std::min<uint64_t>(band * bandHeight_, info_.grid.image.height));
  };
  return {topOf(band_), topOf(uint64_t{band_} + 1)};
}

TileInfoPair TiffDecoder::GetTileInfo() {
  const Range rows = BandRows();
  return {.size = {info_.grid.image.width, rows.Count()}, .origin = {0, rows.first}};
}

bool TiffDecoder::DecodeNextTile() {
  if (!info_.IsBanding() || Resamples()) return false;
  if (band_ < BandCount()) ++band_;
  return band_ < BandCount();
}

// Pixels

PixelLayout TiffDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, 1);
  return Resamples() ? targetSize_.Delivered(info_.layout)
                     : info_.layout.WithHeight(BandRows().Count());
}

void TiffDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  uint8_t* const destination = buffers.Only();
  Require(file_.HasDirectory(), eQUORErrorFailed);
  info_.CheckReadable();
  if (Resamples()) {
    FillResampled(destination);
  } else {
    // After the last band there is nothing to write, which is no success.
    Require(BandRows().Count() != 0, eQUORErrorRowOutOfRange);
    ReadRows({}, destination);
  }
}

void TiffDecoder::FillResampled(uint8_t* destination) {
  const Reduction reduction = ChooseReduction();
  const PixelLayout decoded = info_.layout.Resized(reduction.Apply(info_.grid.image));
  if (ReadsRawBands()) {
    FillResampledFromRawStriles(reduction, decoded, destination);
  } else if (info_.mode == DecodeMode::kRaw && info_.IsJpeg()) {
    FillResampledFromJpegBands(reduction, decoded, destination);
  } else {
    LibtiffRows libtiff(file_, info_, StopsOnError());
    RowsFrom rows(
        [&](uint8_t* pixels, uint32_t rowCount) {
          HostFirst([&] { libtiff.Read(pixels, rowCount, decoded.rowBytes); });
        },
        [&](uint8_t* row, uint32_t rowCount) {
          uint32_t repeats = 0;
          HostFirst([&] { repeats = libtiff.ReadRepeated(row, rowCount); });
          return repeats;
        });
    targetSize_.DeliverRows(decoded, destination, {.decoder = &rows});
  }

  // The resampler clears filler, which is opaque in the pixels that libtiff makes.
  if (info_.mode == DecodeMode::kRgba && !info_.HasAlpha()) {
    const uint64_t totalBytes = targetSize_.Delivered(decoded).TotalBytes();
    for (uint64_t i = 3; i < totalBytes; i += 4) destination[i] = 0xFF;
  }
}

// Whole rows of striles, as the resampler asks for them, so that the image is never whole.
void TiffDecoder::FillResampledFromRawStriles(Reduction reduction, const PixelLayout& decoded,
                                              uint8_t* destination) {
  const uint32_t strileRows = info_.grid.strile.height;
  uint32_t nextRow = 0;
  const auto unreduced = [&](uint32_t row) {
    if (row == decoded.size.height) return info_.grid.image.height;
    return static_cast<uint32_t>(uint64_t{row} * reduction.denominator / reduction.numerator);
  };
  // Strips of a row each that share the bytes of the one before repeat its row, which is kept.
  const bool repeats = !info_.tiled && strileRows == 1;
  Bytes lastRow(repeats ? decoded.PackedRowBytes() : 0);
  const auto read = [&](uint8_t* pixels, uint32_t rowCount) {
    const uint32_t first = std::exchange(nextRow, nextRow + rowCount);
    HostFirst([&] {
      DecodeRawStriles(file_, info_, {unreduced(first), unreduced(nextRow)}, reduction, pixels);
    });
    if (repeats) {
      std::copy_n(pixels + uint64_t{rowCount - 1} * decoded.rowBytes, lastRow.size(),
                  lastRow.data());
    }
  };
  const auto repeat = [&](uint8_t* row, uint32_t rowCount) {
    uint32_t count = 0;
    while (repeats && nextRow != 0 && count < rowCount && file_.SharesData(nextRow + count)) {
      ++count;
    }
    if (count != 0) std::ranges::copy(lastRow, row);
    nextRow += count;
    return count;
  };
  RowsFrom rows(read, repeat);
  targetSize_.DeliverRows(decoded, destination,
                          {.decoder = &rows, .batchMultiple = reduction.Apply(strileRows)});
}

// A few MCU rows at a time, for striles too tall to be decoded whole.
void TiffDecoder::FillResampledFromJpegBands(Reduction reduction, const PixelLayout& decoded,
                                             uint8_t* destination) {
  std::optional<JpegBands> bands;
  HostFirst([&] { bands.emplace(file_, info_, reduction, StopsOnError()); });
  RowsFrom rows(
      [&](uint8_t* pixels, uint32_t rowCount) {
        HostFirst([&] { bands->Read(pixels, rowCount, decoded.rowBytes); });
      },
      [&](uint8_t* row, uint32_t rowCount) {
        uint32_t repeats = 0;
        HostFirst([&] { repeats = bands->ReadRepeated(row, rowCount); });
        return repeats;
      });
  targetSize_.DeliverRows(decoded, destination,
                          {.decoder = &rows, .batchMultiple = bands->BatchRows()});
}

Reduction TiffDecoder::ChooseReduction() {
  if (!info_.IsJpeg() || !info_.tiled) return {};
  const Reduction reduction = Reduction::Of(options_.directDecode);
  if (reduction.denominator == 1) return reduction;
  // Tiles of odd sizes would not meet once they are reduced, and a tiny image would vanish. Frames
  // that the engine cannot reduce come whole as well.
  const StrileGrid& grid = info_.grid;
  const bool works = grid.strile.width % reduction.denominator == 0 &&
                     grid.strile.height % reduction.denominator == 0 &&
                     !IsEmpty(reduction.Apply(grid.image)) && GetDirectDecode(format_);
  return works ? reduction : Reduction{};
}

bool TiffDecoder::StopsOnError() const {
  return options_.GetIntValue(format_, eQUORTiffDecodeStopOnError) != 0u &&
         !options_.noDecodeErrors;
}

// A resampler takes rows in batches of whole striles from our own decompression. Strips and rows of
// tiles larger than that go through libtiff, which decodes them as far as their data goes, or, in
// JPEG, through engines that decode a few MCU rows at a time.
bool TiffDecoder::ReadsRawBands() const {
  if (info_.mode != DecodeMode::kRaw) return false;
  return !Resamples() ||
         uint64_t{info_.grid.strile.height} * info_.layout.rowBytes <= kMaxRawBandBytes;
}

void TiffDecoder::ReadRows(Reduction reduction, uint8_t* pixels) {
  HostFirst([&] {
    if (info_.mode == DecodeMode::kRaw) {
      return DecodeRawStriles(file_, info_, BandRows(), reduction, pixels);
    }
    LibtiffRows(file_, info_, StopsOnError())
        .Read(pixels, BandRows().Count(), info_.layout.rowBytes);
  });
}

// The palette

// libtiff keeps a colour map of deeper samples too, with an entry for each of their values. But a
// palette holds no more than 256, and the RGBA read takes no deeper map either.
std::optional<std::array<const uint16_t*, 3>> TiffDecoder::ColorMap() const {
  constexpr uint32_t kMaxPaletteBits = 8;
  std::array<const uint16_t*, 3> channels{};
  if (!file_.HasDirectory() || info_.bitsPerSample > kMaxPaletteBits ||
      !TIFFGetField(file_.Handle(), TIFFTAG_COLORMAP, &channels[0], &channels[1], &channels[2])) {
    return std::nullopt;
  }
  return channels;
}

std::optional<PaletteInfo> TiffDecoder::DescribeColorMap() {
  const auto channels = ColorMap();
  palette_.clear();
  if (!channels) return std::nullopt;
  // libtiff drops a colour map that does not have an entry for every value of a sample.
  const uint32_t entryCount = 1u << info_.bitsPerSample;
  palette_.reserve(size_t{3} * entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) {
    for (const uint16_t* channel : *channels) palette_.push_back(channel[i] >> 8);
  }
  return DescribePalette(palette_.data(), entryCount);
}

}  // namespace

const DecoderFormat kTiffFormat = {.code = eQUORFormatTIFF,
                                   .signatures = {{{"MM\0*"sv}, {"II*\0"sv}}},
                                   .createDecoder = MakeDecoder<TiffDecoder>};

}  // namespace QUOR::Impl
