/*
 * Gathers a page's description from the setters and writes pixels or JPEG coefficients as pages of
 * a TIFF file. The setters check little beyond their own arguments; how depth, components and
 * colours fit together is judged when pixels arrive. A write then takes one of four paths, picked
 * by the scheme, the pyramid options and whether a coefficient band is set. All of them share one
 * page state, which admits a new page only after the last was completed and stays broken if a
 * write throws. Size, colours and profile carry over to the next page; the coefficient band does
 * not.
 */
#include "formats/tiff/jpeg_page.h"
#include "formats/tiff/pyramid.h"
#include "formats/tiff/tiff_format.h"

namespace QUOR::Impl {
namespace {

using namespace Tiff;

constexpr uint32_t kMaxPageComponents = 4;

uint32_t ColorCount(QUORColorSpace space) {
  if (space == eQUORColorSpaceRGB) return 3;
  return space == eQUORColorSpaceCMYK ? 4 : 1;
}

uint16_t PhotometricFor(QUORColorSpace space) {
  switch (space) {
    case eQUORColorSpaceRGB:
      return PHOTOMETRIC_RGB;
    case eQUORColorSpaceCMYK:
      return PHOTOMETRIC_SEPARATED;
    case eQUORColorSpaceWhiteIsZero:
      return PHOTOMETRIC_MINISWHITE;
    default:
      return PHOTOMETRIC_MINISBLACK;
  }
}

class TiffEncoder final : public Encoder {
 public:
  TiffEncoder(InputOutputStream& stream, const TiffEncodeOptions& options);

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace space) override;
  void SetTransparencyType(QUORTransparencyType type) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void SetICCProfile(ByteView profile) override { iccProfile_ = CopyBytes(profile); }
  void SetTileInfo(const TileInfoPair& band, uint8_t flag) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;
  void EncodeNextImage() override;
  void FinishEncoding() override;

 private:
  // A write that fails half-way leaves the page kBroken, and so does every later one. A page is
  // kComplete once its directory is written; kFinished is the file's end.
  enum class PageState { kEmpty, kAwaitingBands, kComplete, kBroken, kFinished };

  bool IsJpeg() const { return options_.scheme == eQUORTiffCompressionJPEG; }
  // Relies on the order of the enumerators: every scheme up to Group 4 is held to one component of
  // 1 bit.
  bool IsFax() const { return options_.scheme <= eQUORTiffCompressionGroup4; }
  void SetColors(QUORColorSpace space, bool hasAlpha);
  PixelPage DescribePage(const uint8_t* pixels) const;

  void ClaimEmptyDirectory();
  void WritePixelPage(const PixelPage& page, bool isReduced, bool withProfile);
  void WriteDirectory();
  void CompletePage();
  void WriteCoefficientBand(SourceBuffers planes);
  void WritePyramidPages(const PixelPage& page);
  void RewriteDirectories(uint32_t count);

  InputOutputStream& stream_;
  const TiffEncodeOptions options_;
  OutputFile file_;
  PageState state_ = PageState::kEmpty;

  QUORDimension size_;
  uint32_t bitDepth_ = 8;
  QUORColorSpace colorSpace_ = eQUORColorSpaceRGB;
  bool hasAlpha_ = false;
  // The last call wins: SetPixelPartInfo stores the host's count, and a later change of colour
  // space or transparency replaces it by the derived one.
  uint32_t componentCount_;
  HostLayout hostLayout_;
  Bytes iccProfile_;

  // While this is set, a write takes coefficients instead of pixels.
  std::optional<TileInfoPair> coefficientBand_;
  std::optional<JpegPage> jpegPage_;
};

// options_ and colorSpace_ are declared before componentCount_, so both are ready when it is
// worked out: 1 for fax, otherwise 3 for the default RGB. DescribePage turns that RGB of one
// component into grey.
TiffEncoder::TiffEncoder(InputOutputStream& stream, const TiffEncodeOptions& options)
    : Encoder(eQUORFormatTIFF),
      stream_(stream),
      options_(options),
      file_(stream.RequireSeekAndTell()),
      componentCount_(IsFax() ? 1 : ColorCount(colorSpace_)) {
  // WriteCoefficientBand dereferences the table block without another look.
  Require(!IsJpeg() || options.tableBlock, eQUORErrorNotSupported);
}

void TiffEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 1 || bitDepth == 8 || bitDepth == 16, eQUORErrorUnsupportedBitDepth);
  bitDepth_ = bitDepth;
}

void TiffEncoder::SetColorSpace(QUORColorSpace space) {
  Require(space <= eQUORColorSpaceGrey, eQUORErrorUnsupportedColorSpace);
  SetColors(space, hasAlpha_);
}

void TiffEncoder::SetTransparencyType(QUORTransparencyType type) {
  Require(type <= eQUORTransparencyAlpha, eQUORErrorInvalidArgument);
  SetColors(colorSpace_, type == eQUORTransparencyAlpha);
}

// Both colour setters end here, so CMYK with alpha is refused in whichever order they are called,
// and before anything is stored. Alpha counts as one component: RGB gives 3 + 1 = 4.
void TiffEncoder::SetColors(QUORColorSpace space, bool hasAlpha) {
  Require(space != eQUORColorSpaceCMYK || !hasAlpha, eQUORErrorInvalidArgument);
  colorSpace_ = space;
  hasAlpha_ = hasAlpha;
  componentCount_ = ColorCount(space) + hasAlpha;
}

void TiffEncoder::SetPixelPartInfo(uint32_t /*part*/, const PixelPartInfo& info) {
  hostLayout_ = HostLayout(info);
  componentCount_ = info.componentCount;
}

void TiffEncoder::SetTileInfo(const TileInfoPair& band, uint8_t flag) {
  Require(IsJpeg(), eQUORErrorNotSupported);
  coefficientBand_ = flag == eQUORTiffBandPixels ? std::nullopt : std::optional(band);
}

PixelPage TiffEncoder::DescribePage(const uint8_t* pixels) const {
  const bool isRgb = colorSpace_ == eQUORColorSpaceRGB;
  // RGB with alpha is four components, whatever count the host described.
  const uint32_t components = isRgb && hasAlpha_ ? 4 : componentCount_;
  Require(components <= kMaxPageComponents, eQUORErrorNotSupported);
  Require(bitDepth_ == 1 || !IsFax(), eQUORErrorNotSupported);
  Require(bitDepth_ != 1 || components == 1, eQUORErrorUnsupportedBitDepth);

  // A host that describes a single component and leaves the colour space alone means grey.
  const QUORColorSpace space = isRgb && components == 1 ? eQUORColorSpaceGrey : colorSpace_;
  const uint32_t colorCount = ColorCount(space);
  // Alpha must be the one component past the colours, so grey with alpha needs exactly two.
  // Without alpha a surplus is let through: RGB in four components keeps a colour count of 3.
  Require(hasAlpha_ ? components == colorCount + 1 : components >= colorCount,
          eQUORErrorInvalidArgument);

  const PixelLayout layout = hostLayout_.Resolve(size_, components, bitDepth_);
  // Samples of 1 bit must be packed; a host layout that spreads them wider is refused.
  Require(bitDepth_ != 1 || layout.bitsPerPixel == 1, eQUORErrorInvalidArgument);
  return {.image = {layout, pixels},
          .photometric = PhotometricFor(space),
          .colorCount = colorCount,
          .alpha = hasAlpha_ ? PixelPage::Alpha::kStraight : PixelPage::Alpha::kNone,
          .complement = space == eQUORColorSpaceCMYK};
}

void TiffEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  Require(state_ != PageState::kFinished, eQUORErrorInvalidState);
  Require(!IsEmpty(size_), eQUORErrorFailed);
  Require(!IsJpeg() || bitDepth_ != 16, eQUORErrorNotSupported);
  if (coefficientBand_) {
    WriteCoefficientBand(buffers);
  } else if (IsJpeg() && options_.pyramid.layersDisabled) {
    // The buffers go unused here. If the page still awaits bands, CompletePage leaves it so and
    // the rewrite is refused.
    CompletePage();
    RewriteDirectories(1);
  } else if (IsJpeg() || options_.pyramid.method != eQUORResamplingNone) {
    WritePyramidPages(DescribePage(buffers[0]));
  } else {
    WritePixelPage(DescribePage(buffers[0]), /*isReduced=*/false, /*withProfile=*/true);
  }
  // The bytes that a failed flush loses are the file's, so nothing may finish it after that.
  const PageState written = std::exchange(state_, PageState::kBroken);
  stream_.Flush();
  state_ = written;
}

// Needed between plain pages, since a complete page refuses another write of pixels. On a page
// that is empty or still awaits bands it changes nothing.
void TiffEncoder::EncodeNextImage() {
  Require(state_ != PageState::kFinished, eQUORErrorInvalidState);
  CompletePage();
}

// Nothing is left to write but what the stream holds: each page's directory went out with its
// last rows. A file without pages, or with a page still awaiting bands, cannot be finished.
void TiffEncoder::FinishEncoding() {
  Require(state_ != PageState::kBroken, eQUORErrorWriteFailed);
  Require((state_ == PageState::kEmpty || state_ == PageState::kComplete) &&
              file_.DirectoryCount() != 0,
          eQUORErrorInvalidState);
  // If Finish throws, the state stays broken and a second attempt is refused.
  state_ = PageState::kBroken;
  file_.Finish();
  state_ = PageState::kFinished;
}

// Marks the page broken before its first byte is written. Only a step that runs to its end sets a
// better state, so an exception on the way needs no handler.
void TiffEncoder::ClaimEmptyDirectory() {
  Require(state_ == PageState::kEmpty, eQUORErrorWriteFailed);
  state_ = PageState::kBroken;
}

void TiffEncoder::WritePixelPage(const PixelPage& page, bool isReduced, bool withProfile) {
  ClaimEmptyDirectory();
  if (withProfile && !iccProfile_.empty()) file_.SetBlob(TIFFTAG_ICCPROFILE, iccProfile_);
  if (isReduced) file_.SetField(TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  WritePage(file_, page, options_);
  WriteDirectory();
}

// The page's directory goes out with its last rows, so that the call which brought them reports
// a failure to write it, and not the destructor, which can tell nobody.
void TiffEncoder::WriteDirectory() {
  file_.WriteDirectory();
  stream_.Flush();
  // Comes after the flush, so that a failed one leaves the page broken.
  state_ = PageState::kComplete;
}

// Opens the next page, once all of this one's data has been written.
void TiffEncoder::CompletePage() {
  Require(state_ != PageState::kBroken, eQUORErrorWriteFailed);
  if (state_ != PageState::kComplete) return;
  state_ = PageState::kEmpty;
  coefficientBand_.reset();
}

void TiffEncoder::WriteCoefficientBand(SourceBuffers planes) {
  const bool isFirst = state_ == PageState::kEmpty;
  Require(isFirst || state_ == PageState::kAwaitingBands, eQUORErrorWriteFailed);
  // Made anew for each page. If the check below refuses the first band, the state is still kEmpty,
  // and the next try starts over.
  if (isFirst) jpegPage_.emplace(*options_.tableBlock, StrileGrid{size_, options_.tileSize});
  jpegPage_->CheckBand(*coefficientBand_, planes);

  // Nothing has been written up to here, so a refused band does not spoil the page.
  state_ = PageState::kBroken;
  if (!iccProfile_.empty()) file_.SetBlob(TIFFTAG_ICCPROFILE, iccProfile_);
  jpegPage_->WriteBand(file_, coefficientBand_->size, planes);
  if (jpegPage_->IsComplete()) return WriteDirectory();
  state_ = PageState::kAwaitingBands;
}

// With JPEG the top of the pyramid is itself a reduced copy, of the page written from coefficients.
void TiffEncoder::WritePyramidPages(const PixelPage& page) {
  WritePixelPage(page, /*isReduced=*/IsJpeg(), /*withProfile=*/true);
  // Reopens the state, without which the first layer could not claim its directory.
  CompletePage();
  if (options_.pyramid.layersDisabled) return RewriteDirectories(1);

  Pyramid pyramid(page, options_.pyramid);
  const uint32_t total = pyramid.LayerCount() + 1;
  uint32_t written = 1;
  // Stopping here skips the rewrite below, while stopping in the loop still rewrites for the
  // layers written so far.
  if (!progress_.Notify(written, total)) return;
  while (written < total) {
    WritePixelPage(pyramid.NextLayer(), /*isReduced=*/true, /*withProfile=*/false);
    CompletePage();
    if (!progress_.Notify(++written, total)) break;
  }
  // JPEG adds the page of coefficients to the count. With three layers, written is 4 and the count
  // 5, unless the file holds fewer directories.
  RewriteDirectories(std::min(written + IsJpeg(), file_.DirectoryCount()));
}

// Leaves the state empty, so the next page can follow without EncodeNextImage.
void TiffEncoder::RewriteDirectories(uint32_t count) {
  ClaimEmptyDirectory();
  file_.RewriteDirectories(count);
  state_ = PageState::kEmpty;
}

}  // namespace

std::unique_ptr<Encoder> MakeTiffEncoder(InputOutputStream& stream,
                                         const TiffEncodeOptions& options) {
  return std::make_unique<TiffEncoder>(stream, options);
}

}  // namespace QUOR::Impl
