/*
 * Presents a GIF through the library's decoder interface, as palette indices, colours or colours
 * with alpha. The host's options are settled once into the reader's format; the reader then
 * supplies the rows, and the decoder turns its state into layouts, descriptions and metadata.
 * Frames come in turn, in bands of rows, or by number as whole screens composed on the canvas.
 * Resampling has indices expanded to colours and rules out partial bands. Delays and disposals are
 * gathered only when the host asks for the frame count.
 */
#include "formats/gif/gif_decoder.h"

#include "formats/gif/gif_reader.h"

namespace QUOR::Impl {
namespace {

// One of the canvas modes changes the host's options.
GifReadOptions InterpretOptions(DecodeOptions& options) {
  GifPixelFormat format = {.fillAlpha = static_cast<uint8_t>(options.transparencyValue)};
  const uint32_t canvasMode =
      options.GetIntValue(eQUORFormatGIF, eQUORGifOptionCanvasMode).value_or(eQUORGifCanvasOff);
  if (canvasMode == eQUORGifCanvasWithAlpha) {
    Require(!options.DropsAlpha(), eQUORErrorFailed);
    options.transparency = eQUORTransparencyOptionAddAlpha;
    options.transparencyValue = DecodeOptions::kOpaque;
  }
  options.RequireInterleaved();

  // Tested after the canvas mode, which may just have asked for alpha. If neither branch applies,
  // components keeps its default.
  if (options.AddsAlpha()) {
    format.components = GifPixelFormat::kRgba;
  } else if (options.WantsPaletteColors() || options.WantsRGB()) {
    format.components = GifPixelFormat::kRgb;
  }
  if (options.colorSpace == eQUORColorSpaceOptionBGR) format.order = kBlueFirstOrder;
  return {.format = format,
          .noAlpha = options.DropsAlpha(),
          .canvasMode = canvasMode != eQUORGifCanvasOff};
}

// The description, the delay, the disposal and the band heights allowed follow the reader's
// current frame, so they can change after DecodeNextImage.
class GifDecoder final : public Decoder {
 public:
  GifDecoder(InputStream& stream, DecodeOptions& options)
      : Decoder(stream, options, eQUORFormatGIF), reader_(stream, InterpretOptions(options)) {
    // The row size of the screen is a divisor in SetNativeMaxTileBufferSize, so an empty screen
    // must not get past here.
    Require(!IsEmpty(reader_.ScreenSize()), eQUORErrorInvalidDimensions);
    if (Resamples()) reader_.ExpandIndices();  // Filtering indices would give noise.
  }

  QUORDimension GetNativeImageSize() override { return reader_.ScreenSize(); }
  const PixelDescription& GetDescription() override;

  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;
  void FillTilePixelPartBuffers(TargetBuffers buffers, uint32_t frameNumber) override;
  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override {
    return {{reader_.ScreenSize().width, reader_.BandRows()}, {0, reader_.NextRow()}};
  }
  // This only tells whether the current frame has rows left; the fill call is what reads them.
  bool DecodeNextTile() override { return reader_.HasRowsPending(); }
  bool DecodeNextImage() override { return reader_.NextFrame(); }

  ByteView GetICCProfile() override { return reader_.Parser().IccProfile(); }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override;
  std::optional<ByteView> GetMetaDataBlob(QUORFormatType format, uint32_t key) override;

 private:
  // The constructor, the reported layout, the band limit and the fill all go by this one test. If
  // they disagreed, the host could be told of one buffer size and have another filled.
  bool Resamples() const { return targetSize_.AppliesTo(reader_.ScreenSize()); }
  PixelLayout NextBand() const;
  uint32_t CountFrames();

  GifReader reader_;
  Vector<uint32_t> delays_;
  Vector<uint32_t> disposals_;
};

// Each frame can add transparency, and alpha with it, and can bring a palette of its own.
const PixelDescription& GifDecoder::GetDescription() {
  const uint32_t count = reader_.ScreenLayout().componentCount;
  const bool isIndexed = count == GifPixelFormat::kIndices;
  // Both branches start the member afresh, so nothing from an earlier frame lingers. The reference
  // returned is to that same member, which the next call overwrites.
  if (isIndexed) {
    description_ = {};
    description_.SetComponent(0, {8, eQUORComponentIndex});
    description_.colorSpace = eQUORColorSpaceIndexed;
  } else {
    description_ = PixelDescription::Colors(
        GifPixelFormat::kRgb, 8,
        count > GifPixelFormat::kRgb ? std::optional(eQUORComponentAlpha) : std::nullopt);
  }
  description_.sourceBitDepth = static_cast<uint8_t>(reader_.Parser().GlobalTableBits());
  if (reader_.HasAlpha()) {
    description_.transparency = isIndexed ? eQUORTransparencyPalette : eQUORTransparencyAlpha;
  }

  const Gif::Palette& table = reader_.Frame().table;
  // A frame's transparent index is looked up only if the reader has alpha; otherwise the
  // description says eQUORNoIndex.
  const std::optional<uint8_t> transparent =
      reader_.HasAlpha() ? reader_.Frame().TransparentIndex() : std::nullopt;
  // The palette is described for colour output too, not just for indices.
  description_.hasPalette = true;
  description_.palette = DescribePalette(table.colors.data(), table.EntryCount());
  description_.ListPaletteChannels();
  if (transparent) description_.paletteTransparency = eQUORTransparencySingleIndex;
  description_.fullyTransparentIndex = transparent ? uint32_t{*transparent} : eQUORNoIndex;
  return description_;
}

// After the last band of a frame only random access can follow, which takes the whole screen.
PixelLayout GifDecoder::NextBand() const {
  const PixelLayout screen = reader_.ScreenLayout();
  return reader_.HasRowsPending() ? screen.WithHeight(reader_.BandRows()) : screen;
}

PixelLayout GifDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, 1);
  // Resampled output is described whole, at the target's size, and not as a band.
  return Resamples() ? targetSize_.Delivered(reader_.ScreenLayout()) : NextBand();
}

void GifDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  if (!Resamples()) return reader_.ReadRows(buffers.Only());
  // The resampler pulls source rows through these callbacks as it needs them, so no full-size copy
  // of the screen is made here first.
  RowsFrom rows(
      [&](uint8_t* pixels, uint32_t rowCount) { reader_.ReadRows(pixels, rowCount); },
      [&](uint8_t* row, uint32_t rowCount) { return reader_.ReadRepeatedRows(row, rowCount); });
  targetSize_.DeliverRows(reader_.ScreenLayout(), buffers.Only(), {&rows});
}

void GifDecoder::FillTilePixelPartBuffers(TargetBuffers buffers, uint32_t frameNumber) {
  Require(frameNumber <= reader_.CountedFrames().size(), eQUORErrorInvalidArgument);
  // The buffer takes a whole screen, so this is open after a frame's last band, or while a band is
  // as high as the screen.
  Require(NextBand().size == reader_.ScreenSize(), eQUORErrorInvalidState);
  // The screen is composed on the canvas, which the host or the resampler then reads.
  reader_.DrawFrameAt(frameNumber - 1);
  CanvasRows rows = reader_.FrameRows();
  targetSize_.DeliverRows(reader_.ScreenLayout(), buffers.Only(), {&rows});
}

bool GifDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  const PixelLayout screen = reader_.ScreenLayout();
  const int64_t fitting = bytes == kUnlimitedBudget
                              ? screen.size.height
                              : static_cast<int64_t>(bytes) / static_cast<int64_t>(screen.rowBytes);
  const uint32_t rows =
      std::min(CheckedCast<uint32_t>(fitting, eQUORErrorFailed), screen.size.height);
  // An interlaced frame stores its rows out of order, and the resampler works on the whole screen,
  // so neither can be handed out in part. A refusal leaves the band height as it was.
  const bool needsWholeScreen = reader_.Frame().interlaced || Resamples();
  if (rows == 0 || (needsWholeScreen && rows < screen.size.height)) return false;
  reader_.SetRowsPerBand(rows);
  return true;
}

std::optional<uint32_t> GifDecoder::GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatGIF, eQUORErrorInvalidArgument);
  const Gif::GraphicControl& control = reader_.Frame().control;
  switch (key) {
    case eQUORGifValueDelay:
      return control.delay;
    case eQUORGifValueDisposal:
      // Values above the last known disposal are reported as unspecified rather than passed on.
      return control.disposal <= eQUORGifDisposalRestorePrevious ? control.disposal
                                                                 : eQUORGifDisposalUnspecified;
    case eQUORGifValueLoopCount:
      return reader_.Parser().LoopCount();
    case eQUORGifValueFrameCount:
      // Besides answering, this fills the lists that GetMetaDataBlob hands out.
      return CountFrames();
    default:
      return std::nullopt;
  }
}

std::optional<ByteView> GifDecoder::GetMetaDataBlob(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatGIF, eQUORErrorInvalidArgument);
  if (key != eQUORGifBlobDelays && key != eQUORGifBlobDisposals) return std::nullopt;
  // Both lists are empty until the frame count has been asked for. Ten frames give a view of size
  // 10 over 40 bytes. It points into the list, so a later count that finds more frames may
  // invalidate it.
  const Vector<uint32_t>& values = key == eQUORGifBlobDelays ? delays_ : disposals_;
  // The size of these blobs is in frames.
  return ByteView(reinterpret_cast<const uint8_t*>(values.data()), values.size());
}

uint32_t GifDecoder::CountFrames() {
  reader_.CountFrames();
  const std::span<const GifFrame> frames = reader_.CountedFrames();
  const QUORDimension screen = reader_.ScreenSize();
  delays_.reserve(frames.size());
  disposals_.reserve(frames.size());
  // Only frames not yet listed are added, so asking again makes no duplicates.
  for (const GifFrame& frame : frames.subspan(delays_.size())) {
    // Where a file names no disposals, a frame that leaves some of the screen out shows that the
    // one before is meant to stay.
    const bool partial = frame.size.width < screen.width || frame.size.height < screen.height;
    // Three partial frames of unspecified disposal end up as keep, keep, unspecified: each is
    // settled by its successor, and the last has none.
    if (partial && frame.control.disposal == eQUORGifDisposalUnspecified && !disposals_.empty() &&
        disposals_.back() == eQUORGifDisposalUnspecified) {
      disposals_.back() = eQUORGifDisposalKeep;
    }
    delays_.push_back(frame.control.delay);
    disposals_.push_back(frame.control.disposal);
  }
  return static_cast<uint32_t>(frames.size());
}

}  // namespace

// Being constinit, the row is complete before any dynamic initialisation runs, so code that uses
// the format table early does not find it unset. Either signature leads to a GifDecoder.
constinit const DecoderFormat kGifFormat = {
    .code = eQUORFormatGIF,
    .signatures = {{{Gif::kSignature89}, {Gif::kSignature87}}},
    .createDecoder = MakeDecoder<GifDecoder>};

}  // namespace QUOR::Impl
