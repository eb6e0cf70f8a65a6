/*
 * Decodes a JPEG stream into host buffers, whole, band by band or resampled to a target size. The
 * constructor runs its steps in a fixed order: header, channels, sizes, colour format,
 * description, each relying on what came before. After that nextRow_ is the cursor that fills,
 * tiles and budgets share, and bandRows_ is the height that the next fill delivers. An unresampled
 * fill goes straight to DecodeInto, while a resampled one hands this object to the resampler as a
 * row source, whose ReadRows leads to DecodeInto too. Once hasFailed_ is set, the engine is not
 * asked for rows again and the remaining ones are cleared.
 */
#include "formats/jpeg/jpeg_decoder.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

// A budget for coefficients counts rows as if their MCUs were this wide.
constexpr uint32_t kWidestMcu = 4 * kBlockSide;

// The value comes from the host as a plain number, so one that names no scale is refused here. Off
// and full mean the same to the engine.
JpegScale ScaleOf(uint8_t directDecode) {
  switch (directDecode) {
    case eQUORDirectDecodeOff:
    case eQUORDirectDecodeFull:
      return JpegScale::Full();
    case eQUORDirectDecodeThreeQuarters:
      return JpegScale::ThreeQuarters();
    case eQUORDirectDecodeHalf:
      return JpegScale::Half();
    case eQUORDirectDecodeQuarter:
      return JpegScale::Quarter();
    case eQUORDirectDecodeEighth:
      return JpegScale::Eighth();
    default:
      ThrowQUORError(eQUORErrorNotSupported);
  }
}

// Opaque RGB counts as RGB because Describe reports the added alpha on its own. Formats without a
// case, inverted CMYK among them, become "other".
QUORColorSpace ColorSpaceOf(GXJPEGColorFormat format) {
  switch (format) {
    case eGXJPEGColorRGB:
    case eGXJPEGColorOpaqueRGB:
      return eQUORColorSpaceRGB;
    case eGXJPEGColorGrey:
      return eQUORColorSpaceGrey;
    case eGXJPEGColorCMYK:
      return eQUORColorSpaceCMYK;
    default:
      return eQUORColorSpaceOther;
  }
}

}  // namespace

const DecoderFormat kJpegFormat = {.code = eQUORFormatJPEG,
                                   .signatures = {{{"\xFF\xD8\xFF"}}},
                                   .createDecoder = MakeDecoder<JpegDecoder>};

JpegDecoder::JpegDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatJPEG),
      isInterleaved_(options.packingType == eQUORPackingInterleaved),
      wantsCoefficients_(IsSwitchedOn(eQUORJpegDecodeCoefficients)),
      reversesColors_(options.ReversesColors()),
      hasAlphaFirst_(options.alphaFirst) {
  Require(isInterleaved_ || options.packingType == eQUORPackingPlanar,
          eQUORErrorUnsupportedDecodeOptions);
  // Coefficients belong to blocks and not to pixels, so they are delivered only as planes and
  // never resampled. ChooseSizes relies on this: with coefficients it has no target.
  Require(!wantsCoefficients_ || (!isInterleaved_ && targetSize_.method == eQUORResamplingNone),
          eQUORErrorNotSupported);
  ReadHeader();
  ChooseChannels();
  ChooseSizes();
  // Must follow ChooseSizes, which may replace the engine decoder and with it any format set
  // earlier.
  engine_->SetColorFormat(colorFormat_);
  Describe();
}

// Only the value 1 switches an option on. The constructor calls this while it initialises members,
// which works because options_ belongs to the base and is ready by then.
bool JpegDecoder::IsSwitchedOn(QUORJpegDecodeKey key) const {
  return options_.GetIntValue(eQUORFormatJPEG, key) == 1U;
}

void JpegDecoder::ReadHeader() {
  JpegEngineDecoder::Settings settings = {.wantsCoefficients = wantsCoefficients_,
                                          .toleratesDamage = options_.noDecodeErrors};
  // With coefficients the host's direct decode choice is not even looked at, and the scale stays
  // full.
  if (!wantsCoefficients_) settings.scale = ScaleOf(options_.directDecode);
  JpegMetadataReader reader;
  const GXJPEGMarkerCallbacks markers = reader.Callbacks();
  engine_.emplace(stream_, settings, &markers);
  // The callbacks run only while the engine decoder is constructed, so the reader has heard every
  // marker by now and can be a local.
  metadata_ = reader.Finish();
  imageSize_ = {engine_->Description().width, engine_->Description().height};
  CheckMaxDimensions();
}

// Fills channelPositions_, indexed by the engine's channel. With an added alpha, the engine's
// order is A, R, G, B: alpha first and reversed colours give {0, 3, 2, 1}, which is ABGR in
// memory, and alpha last and reversed gives {3, 2, 1, 0}, which is BGRA.
void JpegDecoder::ChooseChannels() {
  const GXJPEGImageDescription& image = engine_->Description();
  const bool addsAlpha = options_.AddsAlpha();
  const bool forcesRgb = addsAlpha || options_.WantsRGB();
  const uint32_t colorCount = forcesRgb ? 3 : image.componentCount;
  colorFormat_ = addsAlpha   ? eGXJPEGColorOpaqueRGB
                 : forcesRgb ? eGXJPEGColorRGB
                             : image.colorFormat;
  channelCount_ = colorCount + addsAlpha;
  // Coefficients cannot be converted.
  Require(!wantsCoefficients_ || channelCount_ == image.componentCount, eQUORErrorNotSupported);

  // The engine's first channel is the added alpha.
  const uint32_t firstColor = addsAlpha && hasAlphaFirst_ ? 1 : 0;
  if (addsAlpha) channelPositions_[0] = hasAlphaFirst_ ? 0 : colorCount;
  for (uint32_t c = 0; c < colorCount; ++c) {
    channelPositions_[c + addsAlpha] = firstColor + (reversesColors_ ? colorCount - 1 - c : c);
  }
}

void JpegDecoder::ChooseSizes() {
  const QUORDimension target = targetSize_.size;
  const bool hasTarget =
      isInterleaved_ && targetSize_.method != eQUORResamplingNone && !IsEmpty(target);
  // The eighth must still cover the target both ways, so that the resampler never has to enlarge
  // it. With blocks of 8, a file of 1600 by 1200 qualifies for a target of 200 by 150, but not for
  // one 201 wide.
  if (hasTarget && IsSwitchedOn(eQUORJpegDecodeFastReduction) &&
      imageSize_.width / kBlockSide >= target.width &&
      imageSize_.height / kBlockSide >= target.height) {
    // The first engine decoder has already read the header from this stream, so the second needs
    // it rewound. The metadata is kept from the first pass, hence no marker callbacks.
    Require(stream_.SeekTo(0), eQUORErrorReadFailed);
    engine_.emplace(stream_,
                    JpegEngineDecoder::Settings{.scale = JpegScale::Eighth(),
                                                .toleratesDamage = options_.noDecodeErrors},
                    nullptr);
    imageSize_ = engine_->Size();
  }

  QUORDimension size = engine_->Size();
  Require(!IsEmpty(size), eQUORErrorInvalidDimensions);
  if (!hasTarget) imageSize_ = size;
  resamples_ = hasTarget && target != size;
  if (IsResized()) CheckResamplingMethod(targetSize_.method);

  if (wantsCoefficients_) {
    // Described as rows of bytes, two for each coefficient.
    const QUORDimension mcu = engine_->McuSize();
    // An image of 100 by 50 with MCUs of 16 by 16 gives rows of 2 * 112 = 224 bytes, and 64 of
    // them.
    size = {2 * RoundUp(size.width, mcu.width), RoundUp(size.height, mcu.height)};
  }
  decoded_ = isInterleaved_ ? PixelLayout::Packed(size, channelCount_, 8, channelPositions_)
                            : PixelLayout::Packed(size, 1);
  // Without a budget from the host, the first fill delivers everything.
  bandRows_ = resamples_ ? target.height : size.height;
}

void JpegDecoder::Describe() {
  description_ = PixelDescription::Colors(channelCount_, 8);
  if (AddsAlpha()) {
    description_.components[channelPositions_[0]] = {8, eQUORComponentAlpha};
    description_.transparency = eQUORTransparencyAlpha;
  }
  // Reversed colours answer reversed for the first indices, and the last index answers itself, even
  // where the added alpha comes first. Hosts read the channels so.
  const uint32_t colorCount = channelCount_ - AddsAlpha();
  // Three reversed colours give 2, 1, 0 for the indices 0, 1, 2.
  for (uint32_t c = 0; c < colorCount && reversesColors_; ++c) {
    description_.channelOfComponent[c] = colorCount - 1 - c;
  }
  description_.sourceBitDepth = engine_->Precision();
  description_.colorSpace = ColorSpaceOf(colorFormat_);
  if (!isInterleaved_) description_.packing = {eQUORPackingPlanar, channelCount_};
  description_.paletteChannelQuery = PaletteChannelRule::kAnyIndexAnswersNoIndex;
}

PixelLayout JpegDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, GetPackingInfo().partCount);
  // The height follows bandRows_, so a new budget or a shorter last tile changes the answer.
  return resamples_ ? decoded_.Resized(targetSize_.size) : decoded_.WithHeight(bandRows_);
}

void JpegDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  Require(buffers.size() == GetPackingInfo().partCount, eQUORErrorInvalidArgument);
  // A resampled image can be filled once only. Otherwise each fill takes the next band until no
  // rows are left.
  Require(resamples_ ? nextRow_ == 0 : RowsLeft() > 0, eQUORErrorInvalidState);
  if (!resamples_) return DecodeInto(buffers, bandRows_);

  const uint32_t batch = engine_->BatchRows();
  targetSize_.DeliverRows(decoded_, buffers.Only(),
                          {.decoder = this,
                           .readInBatches = batch < decoded_.size.height,
                           .batchMultiple = batch,
                           .mayEnd = true});
  // Counts the image as used up however many rows the resampler read, so that another fill or tile
  // is refused.
  nextRow_ = decoded_.size.height;
}

// Serves the resampler, which runs for interleaved pixels only, so one buffer is the whole list.
void JpegDecoder::ReadRows(uint8_t* rows, uint32_t rowCount) {
  void* const buffer = rows;
  DecodeInto({&buffer, 1}, rowCount);
}

// Once the data has failed for good, the rows after it are all cleared alike.
uint32_t JpegDecoder::ReadRepeatedRows(uint8_t* row, uint32_t rowCount) {
  if (!hasFailed_) return 0;
  std::fill(row, row + decoded_.rowBytes, 0);
  // One cleared row stands for all of them, but the cursor moves by the full count. That count is
  // not clamped here, so it must stay within RowsLeft().
  nextRow_ += rowCount;
  return rowCount;
}

// Rows that the image does not have, or that tolerated damage has cost, are cleared.
void JpegDecoder::DecodeInto(TargetBuffers buffers, uint32_t rowCount) {
  GXJPEGPlaneDescriptor planes = {.columnStride = decoded_.BytesPerPixel(),
                                  .rowStride = static_cast<int64_t>(decoded_.rowBytes),
                                  .planeCount = static_cast<uint8_t>(channelCount_)};
  for (uint32_t c = 0; c < channelCount_; ++c) {
    const uint32_t position = channelPositions_[c];
    // Interleaved channels are planes that overlap in one buffer: in BGR, red starts at byte 2 and
    // advances by 3.
    planes.planes[c] = isInterleaved_ ? buffers[0] + position : buffers[position];
  }
  uint32_t written = std::min(rowCount, RowsLeft());
  const uint32_t end = nextRow_ + written;
  // Once the data has failed for good, the rest is not read again.
  if (hasFailed_) {
    written = 0;
  } else if (const GXJPEGError status = engine_->DecodeRows(planes, written)) {
    const JpegOutcome outcome = InterpretGXJPEGError(status);
    // Errors other than damage are thrown even when damage is tolerated, and the cursor has not
    // moved then.
    Require(options_.noDecodeErrors && outcome.isDamage, outcome.code);
    // From row 64 with 64 rows asked for and 80 finished, 16 count as written and rows 80 to 127
    // are cleared. The clamp keeps the unsigned difference from wrapping.
    written = std::clamp(engine_->FinishedRows(), nextRow_, end) - nextRow_;
    hasFailed_ = true;
  }
  nextRow_ = end;
  for (uint32_t part = 0; part < buffers.size(); ++part) {
    std::fill(buffers[part] + written * decoded_.rowBytes,
              buffers[part] + rowCount * decoded_.rowBytes, 0);
  }
}

bool JpegDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  // A target size is delivered whole, so no budget can split it.
  if (IsResized()) return false;
  if (bytes == kUnlimitedBudget) {
    bandRows_ = RowsLeft() > 0 ? RowsLeft() : decoded_.size.height;
    return true;
  }
  if (RowsLeft() == 0) return false;

  uint32_t rows = std::min(engine_->BandRows(), RowsLeft());
  int64_t rowBytes = int64_t{engine_->Size().width} * channelCount_;
  if (wantsCoefficients_) {
    const QUORDimension mcu = engine_->McuSize();
    rows = RoundUp(rows, mcu.height);
    // For a width of 100 and MCUs 16 wide, the budget counts 2 * 128 = 256 bytes a row and not the
    // 224 delivered, times the number of channels.
    rowBytes =
        std::max<int64_t>(2 * RoundUp(engine_->Size().width, kWidestMcu), decoded_.rowBytes) *
        channelCount_;
  }
  // Only whole engine bands count. At 3000 bytes a row and 16 rows a band, a budget of 100000
  // bytes holds 2 bands, so 32 rows. A budget below one band is refused and leaves bandRows_ as it
  // was.
  const auto bands = CheckedCast<uint32_t>(static_cast<int64_t>(bytes) / (rowBytes * rows),
                                           eQUORErrorNotSupported);
  if (bands == 0) return false;
  bandRows_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{bands} * rows, RowsLeft()));
  return true;
}

TileInfoPair JpegDecoder::GetTileInfo() {
  return {.size = {imageSize_.width, bandRows_}, .origin = {0, nextRow_}};
}

bool JpegDecoder::DecodeNextTile() {
  if (RowsLeft() == 0) return false;
  // Nothing is decoded here; the fill does that. A height of 100 in bands of 32 ends with a tile
  // of 4. When resampling, bandRows_ counts target rows and cannot be compared with RowsLeft().
  if (!resamples_) bandRows_ = std::min(bandRows_, RowsLeft());
  return true;
}

Resolution JpegDecoder::GetImageResolution() {
  return metadata_.resolution.value_or(Resolution::Default());
}

std::optional<uint32_t> JpegDecoder::GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) {
  // Another format's key is "not found" here, where the other formats refuse it as an invalid
  // argument. Hosts can tell the two apart, so each format keeps its own answer.
  if (format != eQUORFormatJPEG) return std::nullopt;
  switch (key) {
    case eQUORJpegValueUntransformed:
      return metadata_.isUntransformed;
    case eQUORJpegValueFrameType:
      return engine_->Tables().frameType;
    case eQUORJpegValueSubsampled:
      return engine_->McuSize() != QUORDimension(kBlockSide, kBlockSide);
    default:
      return std::nullopt;
  }
}

std::optional<ByteView> JpegDecoder::GetMetaDataBlob(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatJPEG && key <= eQUORJpegBlobHuffman, eQUORErrorInvalidArgument);
  const ByteView block(reinterpret_cast<const uint8_t*>(&engine_->Tables()),
                       sizeof(JpegTableBlock));
  if (key != eQUORJpegBlobHuffman) return block;
  // Relies on the layout of JpegTableBlock, with both tables in a row from dc on. The view points
  // into engine_, so it lasts no longer than this decoder.
  return block.subspan(offsetof(JpegTableBlock, dc), 2 * sizeof(GXJPEGHuffmanInfo));
}

}  // namespace QUOR::Impl
