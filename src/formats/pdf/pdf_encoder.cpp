/*
 * Encodes an image as a PDF from bands of rows that the host delivers from top to bottom. The
 * setters describe the image and the host's layout. Each WritePixelPartBuffers call checks them,
 * starts the document if it is the first, and compresses its band; the call that brings the last
 * row also finishes the document.
 */
#include "formats/pdf/pdf_encoder.h"

#include <algorithm>
#include <functional>

#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {
namespace {

struct DeviceSpace {
  std::string_view name;
  uint32_t componentCount;
};

DeviceSpace DeviceSpaceFor(QUORColorSpace colorSpace) {
  switch (colorSpace) {
    case eQUORColorSpaceGrey:
      return {"/DeviceGray", 1};
    case eQUORColorSpaceRGB:
      return {"/DeviceRGB", 3};
    case eQUORColorSpaceCMYK:
      return {"/DeviceCMYK", 4};
    default:
      ThrowQUORError(eQUORErrorUnsupportedColorSpace);
  }
}

}  // namespace

void PdfEncoder::SetImageSize(QUORDimension size) {
  size_ = size;
  // As long as the band follows the size, one write delivers the whole image.
  if (bandFollowsSize_) bandHeight_ = size.height;
}

void PdfEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8 || bitDepth == 16, eQUORErrorInvalidArgument);
  bitDepth_ = bitDepth;
}

void PdfEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  // Looked up first, so an unsupported colour space throws before either member changes.
  componentCount_ = DeviceSpaceFor(colorSpace).componentCount;
  colorSpace_ = colorSpace;
}

void PdfEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  const uint32_t count = info.componentCount;
  Require(part == 0 && (count == 1 || count == 3 || count == 4) &&
              std::all_of(info.componentOrder, info.componentOrder + count,
                          [&](uint32_t place) { return place < count; }),
          eQUORErrorInvalidArgument);
  hostLayout_ = HostLayout(info);
  componentCount_ = count;
}

void PdfEncoder::SetTileInfo(const TileInfoPair& tile, uint8_t flag) {
  Require(flag == 0, eQUORErrorNotSupported);
  bandHeight_ = tile.size.height;
  bandFollowsSize_ = tile.size == QUORDimension() && tile.origin == QUORPoint();
}

void PdfEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const uint8_t* pixels = buffers.Only();
  const PdfImage image = {size_, bitDepth_, DeviceSpaceFor(colorSpace_).name};
  // NextBand checks the whole state before anything reaches the stream, so a refusal here can be
  // corrected by the setters and tried again.
  const PixelView band = {NextBand(image), pixels};
  stream_.RequireSeek();

  acceptsRows_ = false;  // What fails from here on leaves a document that cannot be continued.
  if (!begun_) {
    document_.Begin(image, xmp_);
    compressor_.emplace(document_);
    begun_ = image;
  }
  CompressRows(band);
  rowsWritten_ += band.layout.size.height;
  if (rowsWritten_ == size_.height) {
    // The compressor must flush its last bytes before the document measures the length of the
    // image's data.
    compressor_->Finish();
    document_.Finish();
  }
  stream_.Flush();
  acceptsRows_ = rowsWritten_ < size_.height;
}

PixelLayout PdfEncoder::NextBand(const PdfImage& image) const {
  // Size, depth and colour space are already in the header after the first band, so they must not
  // change. The first call compares the image with itself and passes.
  Require(acceptsRows_ && begun_.value_or(image) == image, eQUORErrorInvalidState);
  Require(!IsEmpty(size_) && componentCount_ == DeviceSpaceFor(colorSpace_).componentCount,
          eQUORErrorFailed);
  Require(bandHeight_ != 0, eQUORErrorInvalidArgument);
  // The last band is cut to the rows that remain: 100 rows in bands of 32 come as 32, 32, 32 and
  // 4.
  return hostLayout_.Resolve({size_.width, std::min(bandHeight_, size_.height - rowsWritten_)},
                             componentCount_, bitDepth_);
}

void PdfEncoder::CompressRows(const PixelView& band) {
  const PixelLayout& layout = band.layout;
  const PixelLayout stored = PixelLayout::Packed(layout.size, componentCount_, bitDepth_);
  const bool inverts = colorSpace_ == eQUORColorSpaceCMYK;
  // Rows that already lie as the file wants them go out in one piece. CMYK never does, because its
  // samples are inverted on the way.
  if (!inverts && layout.order == stored.order && layout.rowBytes == stored.rowBytes) {
    return compressor_->Write({band.pixels, layout.TotalBytes()});
  }

  Require(layout.rowBytes <= UINT32_MAX, eQUORErrorLimitExceeded);
  Buffer<uint8_t> row(stored.rowBytes);
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    PackPixels(layout, band.Row(y), row.data(), layout.size.width);
    // Flipping every bit of a sample inverts it at either depth.
    if (inverts) std::ranges::transform(row, row.begin(), std::bit_not<uint8_t>());
    compressor_->Write(row);
  }
}

}  // namespace QUOR::Impl
