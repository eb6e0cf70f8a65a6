/*
 * Serves a WebP file to the host, as a still in bands of rows or as an animation whose tile
 * numbers are frame numbers. The constructor loads the file, describes the canvas and plans the
 * bands. A still then takes one of three ways: straight into the host's buffer if one band is the
 * whole image, through a kept decoder if there are several, or through the resampler. Metadata
 * calls read the container and the frame tables and leave the decoding state alone.
 */
#include "formats/webp/webp_decoder.h"

#include "core/rgb_decoder.h"
#include "core/row_bands.h"
#include "formats/webp/webp_animation.h"
#include "formats/webp/webp_still.h"

namespace QUOR::Impl {
namespace {

class WebPDecoder final : public RgbDecoder {
 public:
  WebPDecoder(InputStream& stream, DecodeOptions& options);

  void FillImagePixelPartBuffers(TargetBuffers buffers) override {
    // For an animation this is the first frame; a still ignores the number and delivers its
    // current band or, resampled, the whole image.
    FillTilePixelPartBuffers(buffers, 1);
  }
  void FillTilePixelPartBuffers(TargetBuffers buffers, uint32_t tileNumber) override;

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override { return bands_.Current(); }
  bool DecodeNextTile() override { return !animation_ && bands_.HasMore(); }

  Resolution GetImageResolution() override { return Resolution::Default(); }
  ByteView GetICCProfile() override { return AnnouncedChunk(ICCP_FLAG, "ICCP"); }
  ByteView GetXMPData() override { return AnnouncedChunk(XMP_FLAG, "XMP "); }
  ByteView GetEXIF_1_Data() override { return AnnouncedChunk(EXIF_FLAG, "EXIF"); }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override;
  std::optional<ByteView> GetMetaDataBlob(QUORFormatType format, uint32_t key) override;

 private:
  void DecodeNextBand(uint8_t* destination);
  void DeliverResampledStill(uint8_t* destination);
  // A chunk whose flag is not set is passed over even if the file has one of that name.
  ByteView AnnouncedChunk(WebPFeatureFlags flag, const char* name) const {
    return container_.Has(flag) ? container_.Chunk(name) : ByteView();
  }

  // Declared before the members that keep views into its bytes, since members are destroyed in
  // reverse order.
  WebPContainer container_;
  std::optional<WebPAnimation> animation_;

  RowBands bands_;
  // Only for a still that comes in several bands, whose rows libwebp keeps until they are read.
  std::optional<WebPStill> still_;
};

WebPDecoder::WebPDecoder(InputStream& stream, DecodeOptions& options)
    : RgbDecoder(stream, options, eQUORFormatWEBP), container_(stream) {
  Describe(container_.CanvasSize(), container_.Has(ALPHA_FLAG));
  bands_ = RowBands(Layout());
  if (container_.Has(ANIMATION_FLAG)) animation_.emplace(container_);
}

void WebPDecoder::FillTilePixelPartBuffers(TargetBuffers buffers, uint32_t tileNumber) {
  // After the last band the host was told of a band without rows, and gets nothing for it.
  Require(animation_ || bands_.HasMore(), eQUORErrorInvalidState);
  if (animation_) {
    // Tiles count from 1 and frames from 0. Tile 0 wraps to 4294967295, which Compose refuses.
    CanvasRows rows = animation_->Compose(tileNumber - 1).Rows(Layout().componentCount);
    return targetSize_.DeliverRows(Layout(), buffers[0], {&rows});
  }
  if (NeedsResampling()) return DeliverResampledStill(buffers[0]);
  DecodeNextBand(buffers[0]);
}

void WebPDecoder::DecodeNextBand(uint8_t* destination) {
  const TileInfoPair band = bands_.Current();
  // With a single band libwebp writes into the host's buffer itself, so there is no second copy of
  // the pixels.
  if (band.size == Layout().size) {
    WebPStill(container_.File(), Layout(), destination).DecodeUpTo(band.size.height);
  } else {
    // Kept between calls, so that each band goes on from the rows already decoded instead of from
    // the top of the file.
    if (!still_) still_.emplace(container_.File(), Layout());
    still_->CopyRows(band.origin.y, band.size.height, destination);
  }
  // Not reached if decoding throws, so a failed band stays the current one.
  bands_.Advance();
}

// The rows go to the resampler as libwebp makes them, and a run of alike rows as one row.
void WebPDecoder::DeliverResampledStill(uint8_t* destination) {
  WebPStill still(container_.File(), Layout());
  uint32_t nextRow = 0;
  RowsFrom rows(
      [&](uint8_t* pixels, uint32_t rowCount) {
        // Passes the old `nextRow` and moves it on in one step. Both callbacks share it, so rows
        // must be taken from top to bottom.
        still.CopyRows(std::exchange(nextRow, nextRow + rowCount), rowCount, pixels);
      },
      [&](uint8_t* row, uint32_t rowCount) {
        // An answer of 0 leaves `nextRow` where it is, and the first callback can still fetch the
        // same rows.
        const uint32_t repeats = still.CopyRepeatedRows(nextRow, rowCount, row);
        nextRow += repeats;
        return repeats;
      });
  targetSize_.DeliverRows(Layout(), destination, {&rows});
}

bool WebPDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  // A frame is delivered whole, so a smaller budget is refused: an unpadded RGBA canvas of 100 x
  // 50 needs 20000 bytes. Either refusal comes before SetBudget and leaves the bands as they are.
  const bool wouldCutFrames = animation_ && bytes < Layout().TotalBytes();
  return !NeedsResampling() && !wouldCutFrames && bands_.SetBudget(bytes);
}

std::optional<uint32_t> WebPDecoder::GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatWEBP, eQUORErrorInvalidArgument);
  switch (key) {
    case eQUORWebPKeyLoopCount:
      return container_.LoopCount();
    case eQUORWebPKeyFrameCount:
      return container_.FrameCount();
    case eQUORWebPKeyCompression:
      return container_.Bitstream();
    default:
      ThrowQUORError(eQUORErrorInvalidArgument);
  }
}

// The host is told the number of frames in place of a size in bytes.
ByteView CountedInFrames(std::span<const uint32_t> values) {
  // Three delays give a view of size 3 over 12 bytes of memory, so its size must not be used as a
  // length in bytes.
  return {reinterpret_cast<const uint8_t*>(values.data()), values.size()};
}

std::optional<ByteView> WebPDecoder::GetMetaDataBlob(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatWEBP, eQUORErrorInvalidArgument);
  switch (key) {
    case eQUORWebPBlobDelays:
      return animation_ ? CountedInFrames(animation_->Delays()) : ByteView();
    case eQUORWebPBlobDisposals:
      return animation_ ? CountedInFrames(animation_->Disposals()) : ByteView();
    case eQUORWebPBlobPrivateChunk: {
      const ByteView chunk = container_.Chunk(kWebPPrivateChunk);
      // A missing private chunk is nullopt, whereas a still answers for delays and disposals with
      // an empty view.
      return chunk.empty() ? std::nullopt : std::optional(chunk);
    }
    default:
      ThrowQUORError(eQUORErrorInvalidArgument);
  }
}

}  // namespace

// Other RIFF files, such as WAV, match this signature too; they are refused when the container is
// built.
constinit const DecoderFormat kWebPFormat = {
    .code = eQUORFormatWEBP, .signatures = {{{"RIFF"}}}, .createDecoder = MakeDecoder<WebPDecoder>};

}  // namespace QUOR::Impl
