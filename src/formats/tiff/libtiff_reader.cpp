#include "formats/tiff/libtiff_reader.h"

#include <algorithm>

namespace QUOR::Impl::Tiff {
namespace {

// The RGBA conversion multiplies straight alpha into the colours, makes a sample of unspecified
// meaning opaque where a grey image has it, and passes associated alpha through. So the directory
// in memory is made to claim the latter.
void KeepAlphaStraight(InputFile& file) {
  const auto stored = file.ExtraSamples();
  if (stored.empty() || stored[0] == EXTRASAMPLE_ASSOCALPHA) return;
  Vector<uint16_t> claimed(stored.begin(), stored.end());
  claimed[0] = EXTRASAMPLE_ASSOCALPHA;
  Require(TIFFSetField(file.Handle(), TIFFTAG_EXTRASAMPLES, static_cast<int>(claimed.size()),
                       claimed.data()),
          eQUORErrorFailed);
}

// A subsampled strip of so many bytes is decoded in one piece, as nearly every strip is. One that
// claims more is decoded into room that doubles for as long as its data fills it.
constexpr uint64_t kFirstStripRoom = uint64_t{4} << 20;

// The first room for a strile of `bytes` whose rows of sampling blocks take `blockRowBytes`: whole
// rows of blocks where one fits, else the first bytes of the first row, or the whole of it where
// libtiff decodes only whole rows.
uint64_t FirstRoom(uint64_t blockRowBytes, uint64_t bytes, bool wholeRows) {
  if (blockRowBytes > kFirstStripRoom) {
    return std::min(bytes, wholeRows ? blockRowBytes : kFirstStripRoom);
  }
  return std::min(bytes, kFirstStripRoom / blockRowBytes * blockRowBytes);
}

}  // namespace

// libtiff's conversion to RGBA, whose routines are handed the samples that are read here, band by
// band, with the arguments that its own whole-image read gives them. Its own read would want a
// strip of the size claimed before it has read a byte.
struct LibtiffRows::Rgba {
  Rgba(InputFile& file, bool stopOnError) {
    // libtiff writes the reason that it refuses an image into so many characters.
    constexpr size_t kMessageSize = 1024;
    char message[kMessageSize];
    KeepAlphaStraight(file);
    Require(TIFFRGBAImageOK(file.Handle(), message) &&
                TIFFRGBAImageBegin(&image, file.Handle(), stopOnError, message),
            eQUORErrorFailed);
    // The page as it is stored, as the library modes deliver it: the conversion is to mirror
    // nothing. Its routines are handed rows in stored order and write them where they are told.
    image.req_orientation = image.orientation;
  }
  Rgba(const Rgba&) = delete;
  ~Rgba() { TIFFRGBAImageEnd(&image); }

  // In separate planes: one or three of colour, and alpha after them if the conversion uses it.
  bool IsGrey() const {
    const uint16_t photometric = image.photometric;
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
           photometric == PHOTOMETRIC_PALETTE;
  }
  uint32_t ColorPlanes() const { return IsGrey() ? 1 : 3; }
  uint32_t PlaneCount() const { return image.isContig ? 1 : ColorPlanes() + (image.alpha != 0); }

  TIFFRGBAImage image{};
};

LibtiffRows::LibtiffRows(InputFile& file, const TiffImageInfo& info, bool stopOnError)
    : file_(file), info_(info), stopOnError_(stopOnError), placer_(info) {
  TIFF* const tiff = file.Handle();
  if (IsRgba()) {
    rgba_ = std::make_unique<Rgba>(file, stopOnError);
    planeCount_ = rgba_->PlaneCount();
    const uint16_t photometric = rgba_->image.photometric;
    uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    const bool subsampled = photometric == PHOTOMETRIC_YCBCR && (across != 1 || down != 1);
    if (subsampled) subsampledRows_ = std::max<uint16_t>(down, 1);
    wholeStrips_ = !info.tiled && subsampled;
    // A row of many samples that the conversion passes over can be far wider stored than
    // delivered, so the strip is decoded into room that its data has shown it fills.
    wholeStrips_ = wholeStrips_ ||
                   (!info.tiled && planeCount_ == 1 && TIFFScanlineSize64(tiff) > kFirstStripRoom);
  } else {
    planeCount_ = info.separatePlanes ? info.samplesPerPixel : 1;
  }
  rowByRow_ = !info.tiled && planeCount_ == 1 && !wholeStrips_;
  predicted_ = file.StoredField<uint16_t>(TIFFTAG_PREDICTOR, PREDICTOR_NONE) != PREDICTOR_NONE;

  const uint64_t storedBytes =
      info.tiled ? TIFFTileSize64(tiff) : (wholeStrips_ ? 0 : TIFFScanlineSize64(tiff));
  Require(info.tiled || wholeStrips_ || storedBytes != 0, eQUORErrorFailed);
  if (!IsRgba()) {
    // The library modes place samples by their own reckoning, which must be libtiff's.
    const QUORDimension strile = info.tiled ? info.grid.strile : QUORDimension(Width(), 1);
    const PixelLayout stored =
        PixelLayout::Packed(strile, info.samplesPerPixel / planeCount_, info.bitsPerSample);
    Require(stored.TotalBytes() == storedBytes, eQUORErrorFailed);
  }
  // A tile's room grows as its data fills it.
  if (info.tiled) {
    Require(storedBytes != 0, eQUORErrorFailed);
  } else if (rowByRow_) {
    stored_ = Bytes(storedBytes);
  }
}

LibtiffRows::~LibtiffRows() = default;

void LibtiffRows::Read(uint8_t* rows, uint32_t rowCount, uint64_t rowBytes) {
  for (uint32_t i = 0; i < rowCount; ++i, ++next_) {
    uint8_t* const row = rows + i * rowBytes;
    if (rowByRow_) {
      DecodeRow(next_, row);
      continue;
    }
    if (next_ < bandTop_ || next_ >= filledEnd_) DecodeBand(next_);
    CopyBandRow(next_, row);
    lastRead_ = next_;
    Finish(row);
  }
}

// A band of strips holds whole rows. One of tiles holds the rows of each tile that its data
// reached, one tile after the other, so that it grows only as they are decoded; the row after
// them is the one of the rows that it did not reach.
void LibtiffRows::CopyBandRow(uint32_t y, uint8_t* row) const {
  if (y >= bandEnd_) {
    std::ranges::copy(filledRow_, row);
    return;
  }
  if (!info_.tiled) {
    std::copy_n(&band_[(y - bandTop_) * BandRowBytes()], BandRowBytes(), row);
    return;
  }
  const uint64_t pixelBytes = info_.layout.BytesPerPixel();
  const uint32_t tileWidth = info_.grid.strile.width;
  for (uint32_t x = 0, i = 0; x < Width(); x += tileWidth, ++i) {
    const uint64_t tileRowBytes = std::min(tileWidth, Width() - x) * pixelBytes;
    const TilePart& part = tiles_[i];
    const uint8_t* tile = &band_[part.offset];
    std::copy_n(tile + std::min(y - bandTop_, part.rows) * tileRowBytes, tileRowBytes,
                row + x * pixelBytes);
  }
}

uint32_t LibtiffRows::ReadRepeated(uint8_t* row, uint32_t rowCount) {
  if (next_ == 0) return 0;
  uint32_t count = 0;
  while (count < rowCount && Repeats(next_ + count)) ++count;
  if (count == 0) return 0;
  if (rowByRow_ && next_ >= passedFrom_ && next_ < passedEnd_) {
    std::ranges::copy(passedRow_, row);
  } else if (rowByRow_) {
    // The row before them is decoded again, as the place that it went to may be gone.
    DecodeRow(next_ - 1, row);
  } else {
    // The band still holds the last row that was read, which they all repeat.
    CopyBandRow(lastRead_, row);
    Finish(row);
  }
  next_ += count;
  return count;
}

bool LibtiffRows::Repeats(uint32_t y) const {
  if (y >= info_.grid.image.height) return false;
  if (rowByRow_) {
    if (y >= passedFrom_ && y < passedEnd_) return true;
  } else {
    const auto isFilled = [&](uint32_t r) { return r >= bandEnd_ && r < filledEnd_; };
    if (isFilled(y) && isFilled(y - 1)) return true;
  }
  // Adjacent strips of a row each, of which the lower shares the data of the one above it.
  return !info_.tiled && planeCount_ == 1 && info_.grid.strile.height == 1 && file_.SharesData(y);
}

template <class Reading>
bool LibtiffRows::Attempt(std::span<uint8_t> stored, Reading read) {
  file_.TakeDataEnded();
  const bool succeeded = read() >= 0 && !file_.TakeDataEnded();
  file_.CheckHost();
  if (succeeded) return true;
  Require(!stopOnError_, eQUORErrorFailed);
  if (!IsRgba()) std::ranges::fill(stored, PassedOverSample());
  return false;
}

// Once a scanline of a strip has failed, libtiff could only fail the rest of it again, a row at a
// time, so they all pass as the row that failed.
void LibtiffRows::DecodeRow(uint32_t y, uint8_t* row) {
  if (y >= passedFrom_ && y < passedEnd_) {
    std::ranges::copy(passedRow_, row);
    return;
  }
  const bool read =
      Attempt(stored_, [&] { return TIFFReadScanline(file_.Handle(), stored_.data(), y, 0); });
  Convert({stored_.data()}, stored_.size(), 0, y, {Width(), 1}, Width(), row);
  Finish(row);
  if (read) return;
  const uint32_t strileHeight = info_.grid.strile.height;
  passedFrom_ = y + 1;
  passedEnd_ = static_cast<uint32_t>(
      std::min<uint64_t>((uint64_t{y} / strileHeight + 1) * strileHeight, info_.grid.image.height));
  passedRow_.assign(row, row + BandRowBytes());
}

// What is decoded so far is all that the band holds.
uint8_t* LibtiffRows::GrowBand(uint64_t bytes) {
  band_.resize(band_.size() + bytes);
  return band_.data() + band_.size() - bytes;
}

// The strip or row of tiles that holds row `y`.
void LibtiffRows::DecodeBand(uint32_t y) {
  const uint32_t strileHeight = info_.grid.strile.height;
  bandTop_ = y / strileHeight * strileHeight;
  bandEnd_ = filledEnd_ = bandTop_;
  band_.clear();
  const auto end = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{bandTop_} + strileHeight, info_.grid.image.height));
  bandEnd_ = info_.tiled ? DecodeTileRow(bandTop_) : DecodeStrip(bandTop_);
  filledEnd_ = end;
}

uint32_t LibtiffRows::DecodeTileRow(uint32_t top) {
  const StrileGrid& grid = info_.grid;
  TIFF* const tiff = file_.Handle();
  const uint64_t storedRowBytes = TIFFTileRowSize64(tiff);
  const uint64_t blockRowBytes = TIFFVTileSize64(tiff, subsampledRows_);
  const uint64_t pixelBytes = info_.layout.BytesPerPixel();
  const uint64_t first = top / grid.strile.height * grid.Across();
  tiles_.clear();
  uint32_t reachedMost = 0;
  for (uint64_t index = first; index < first + grid.Across(); ++index) {
    // Named, not bound, since a lambda below takes the origin.
    const TileInfoPair visible = grid.Visible(index);
    const QUORDimension size = visible.size;
    const QUORPoint origin = visible.origin;
    const uint32_t reached = DecodeTile(origin, size.height);
    const uint64_t room = stored_.size() / planeCount_;
    std::array<const uint8_t*, kMaxComponents> planes{};
    for (uint32_t p = 0; p < planeCount_; ++p) planes[p] = &stored_[p * room];
    const uint64_t tileRowBytes = size.width * pixelBytes;
    tiles_.push_back({.offset = band_.size(), .rows = reached});
    if (reached != 0) {
      Convert(planes, storedRowBytes, origin.x, origin.y, {size.width, reached}, size.width,
              GrowBand(tileRowBytes * reached));
    }
    if (reached < size.height) {
      ConvertPassedOver(origin.x, origin.y + reached, size.width, size.height - reached,
                        blockRowBytes, GrowBand(tileRowBytes));
    }
    reachedMost = std::max(reachedMost, reached);
  }
  // Below the rows that any tile reached, every row is the same.
  const uint32_t rows = std::min(grid.strile.height, grid.image.height - top);
  if (reachedMost < rows) {
    filledRow_.resize(BandRowBytes());
    bandEnd_ = top + rows;
    CopyBandRow(top + reachedMost, filledRow_.data());
  }
  return top + reachedMost;
}

// libtiff decodes a tile only from its start, as far as the room that it is given. So one that
// claims more than kFirstStripRoom is decoded again into twice the room for as long as its data
// fills the room: it costs at most twice what its data decodes to. Rows whose samples all stay as
// they were put in the room were not reached. The rows below the image are decoded too, so that
// the data is judged as libtiff judges it.
uint32_t LibtiffRows::DecodeTile(QUORPoint origin, uint32_t rows) {
  TIFF* const tiff = file_.Handle();
  const uint64_t blockRowBytes = TIFFVTileSize64(tiff, subsampledRows_);
  const uint64_t tileBytes = TIFFTileSize64(tiff);
  Require(blockRowBytes != 0 && tileBytes != 0, eQUORErrorFailed);
  uint64_t room = FirstRoom(blockRowBytes, tileBytes, predicted_);
  for (;;) {
    stored_.assign(CheckedMultiply(room, planeCount_), PassedOverSample());
    bool filled = true;
    for (uint32_t p = 0; p < planeCount_; ++p) {
      const uint32_t tile = TIFFComputeTile(tiff, origin.x, origin.y, 0, static_cast<uint16_t>(p));
      const auto size = static_cast<tmsize_t>(room);
      file_.TakeDataEnded();
      filled = TIFFReadEncodedTile(tiff, tile, &stored_[p * room], size) == size &&
               !file_.TakeDataEnded() && filled;
      file_.CheckHost();
    }
    if (filled && room == tileBytes) return rows;
    if (!filled) break;
    room = std::min(2 * room, tileBytes);
  }
  Require(!stopOnError_, eQUORErrorFailed);
  uint64_t reachedBlocks = 0;
  for (uint32_t p = 0; p < planeCount_; ++p) {
    const uint8_t* const plane = &stored_[p * room];
    for (uint64_t block = room / blockRowBytes; block > reachedBlocks; --block) {
      const std::span<const uint8_t> samples(plane + (block - 1) * blockRowBytes, blockRowBytes);
      if (std::ranges::any_of(samples, [&](uint8_t s) { return s != PassedOverSample(); })) {
        reachedBlocks = block;
        break;
      }
    }
  }
  return static_cast<uint32_t>(std::min<uint64_t>(rows, reachedBlocks * subsampledRows_));
}

// Each plane's rows in turn, since libtiff reads the rows of a strip only in order. In tolerant
// mode, a plane's rows after one that failed are passed over, and libtiff is not asked again.
uint32_t LibtiffRows::DecodeStrip(uint32_t top) {
  TIFF* const tiff = file_.Handle();
  const uint32_t rows = std::min(info_.grid.strile.height, info_.grid.image.height - top);
  if (wholeStrips_) return DecodeWholeStrip(top, rows);
  const uint64_t storedRowBytes = TIFFScanlineSize64(tiff);
  stored_.clear();
  std::array<uint64_t, kMaxComponents> starts{};
  std::array<uint32_t, kMaxComponents> reached{};
  for (uint32_t p = 0; p < planeCount_; ++p) {
    starts[p] = stored_.size();
    for (uint32_t y = 0; y < rows; ++y) {
      stored_.resize(stored_.size() + storedRowBytes);
      const std::span<uint8_t> row(stored_.end() - storedRowBytes, stored_.end());
      const bool read = Attempt(row, [&] {
        return TIFFReadScanline(tiff, row.data(), top + y, static_cast<uint16_t>(p));
      });
      if (!read) break;
      ++reached[p];
    }
  }
  const uint32_t reachedMost = *std::max_element(reached.begin(), reached.begin() + planeCount_);
  const Bytes passed(storedRowBytes, PassedOverSample());
  uint8_t* const delivered = GrowBand(reachedMost * BandRowBytes());
  for (uint32_t y = 0; y < reachedMost; ++y) {
    std::array<const uint8_t*, kMaxComponents> planes{};
    for (uint32_t p = 0; p < planeCount_; ++p) {
      planes[p] = y < reached[p] ? &stored_[starts[p] + y * storedRowBytes] : passed.data();
    }
    Convert(planes, 0, 0, top + y, {Width(), 1}, Width(), delivered + y * BandRowBytes());
  }
  if (reachedMost < rows) {
    filledRow_.resize(BandRowBytes());
    ConvertPassedOver(0, top + reachedMost, Width(), rows - reachedMost, storedRowBytes,
                      filledRow_.data());
  }
  return top + reachedMost;
}

// libtiff decodes a subsampled strip only from its start, and only into room for all that it is
// to decode. So a strip that claims more than kFirstStripRoom is decoded again into twice the room
// for as long as its data fills the room: it costs at most twice what its data decodes to.
uint32_t LibtiffRows::DecodeWholeStrip(uint32_t top, uint32_t rows) {
  TIFF* const tiff = file_.Handle();
  // A row of sampling blocks holds `subsampledRows_` rows.
  const uint64_t blockRowBytes = TIFFVStripSize64(tiff, subsampledRows_);
  const uint64_t stripBytes = TIFFVStripSize64(tiff, rows);
  Require(blockRowBytes != 0 && stripBytes != 0, eQUORErrorFailed);
  const uint32_t strip = TIFFComputeStrip(tiff, top, 0);
  uint64_t room = FirstRoom(blockRowBytes, stripBytes, false);
  for (;;) {
    stored_.resize(room);
    file_.TakeDataEnded();
    const auto size = static_cast<tmsize_t>(room);
    const bool filled =
        TIFFReadEncodedStrip(tiff, strip, stored_.data(), size) == size && !file_.TakeDataEnded();
    file_.CheckHost();
    if (!filled) {
      Require(!stopOnError_, eQUORErrorFailed);
      break;
    }
    if (room == stripBytes) break;
    room = std::min(2 * room, stripBytes);
  }
  const auto decodedRows =
      static_cast<uint32_t>(std::min<uint64_t>(rows, room / blockRowBytes * subsampledRows_));
  Convert({stored_.data()}, 0, 0, top, {Width(), decodedRows}, Width(),
          GrowBand(decodedRows * BandRowBytes()));
  if (decodedRows < rows) {
    filledRow_.resize(BandRowBytes());
    ConvertPassedOver(0, top + decodedRows, Width(), rows - decodedRows, blockRowBytes,
                      filledRow_.data());
  }
  return top + decodedRows;
}

// The rows that the data cannot reach are all alike. They are converted a piece of the row at a
// time, since a stored row may be far wider than the data.
void LibtiffRows::ConvertPassedOver(uint32_t x, uint32_t y, uint32_t width, uint32_t rows,
                                    uint64_t blockRowBytes, uint8_t* row) {
  const uint32_t strileWidth = info_.tiled ? info_.grid.strile.width : Width();
  const uint32_t blockHeight = std::min<uint32_t>(subsampledRows_, rows);
  // So many pixels end on a byte and on a sampling block, whatever their depth and sampling.
  constexpr uint32_t kPieceAlignment = 16;
  const uint64_t pieceWidth =
      std::max<uint64_t>(kPieceAlignment, kFirstStripRoom / CeilDivide(blockRowBytes, strileWidth) /
                                              kPieceAlignment * kPieceAlignment);
  // Twice a piece's share of the row covers the rounding of its blocks.
  const uint64_t pieceBytes =
      std::min(blockRowBytes, 2 * CeilDivide(blockRowBytes * pieceWidth, strileWidth) + 64);
  const Bytes stored(pieceBytes, PassedOverSample());
  std::array<const uint8_t*, kMaxComponents> planes{};
  planes.fill(stored.data());
  const uint64_t pixelBytes = info_.layout.BytesPerPixel();
  Bytes block(blockHeight * width * pixelBytes);
  for (uint32_t at = 0; at < width; at += static_cast<uint32_t>(pieceWidth)) {
    const auto pieceSize = static_cast<uint32_t>(std::min<uint64_t>(pieceWidth, width - at));
    Convert(planes, 0, x + at, y, {pieceSize, blockHeight}, width, &block[at * pixelBytes]);
  }
  std::copy_n(block.begin(), width * pixelBytes, row);
}

void LibtiffRows::Convert(const std::array<const uint8_t*, kMaxComponents>& planes,
                          uint64_t storedRowBytes, uint32_t x, uint32_t y, QUORDimension size,
                          uint32_t deliveredWidth, uint8_t* delivered) {
  const uint64_t deliveredRowBytes = uint64_t{deliveredWidth} * info_.layout.BytesPerPixel();
  if (rgba_) {
    TIFFRGBAImage& image = rgba_->image;
    auto* const raster = reinterpret_cast<uint32_t*>(delivered);
    const auto fromSkew =
        static_cast<int32_t>((info_.tiled ? info_.grid.strile.width : Width()) - size.width);
    const auto toSkew = static_cast<int32_t>(deliveredWidth - size.width);
    auto* const colors = const_cast<uint8_t*>(planes[0]);
    if (image.isContig) {
      image.put.contig(&image, raster, x, y, size.width, size.height, fromSkew, toSkew, colors);
    } else {
      const bool grey = rgba_->IsGrey();
      const auto plane = [&](uint32_t p) { return const_cast<uint8_t*>(planes[p]); };
      image.put.separate(&image, raster, x, y, size.width, size.height, fromSkew, toSkew, plane(0),
                         plane(grey ? 0 : 1), plane(grey ? 0 : 2),
                         image.alpha != 0 ? plane(rgba_->ColorPlanes()) : nullptr);
    }
    return;
  }
  for (uint32_t p = 0; p < planeCount_; ++p) {
    for (uint32_t r = 0; r < size.height; ++r) {
      placer_.PlaceRow(planes[p] + r * storedRowBytes, delivered + r * deliveredRowBytes,
                       size.width, p);
    }
  }
}

void LibtiffRows::Finish(uint8_t* row) const { FixUpRow(info_, row, Width()); }

}  // namespace QUOR::Impl::Tiff
