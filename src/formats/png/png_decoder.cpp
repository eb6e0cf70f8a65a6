/*
 * Reads a PNG through libpng and delivers it in bands of rows, resampled if asked, along with its
 * description and private chunks. libpng pulls its bytes through StreamRead, where the chunk sieve
 * supplies the chunk headers. Rows come straight from png_read_row or, when the header says that
 * passes are held, from WidenRow, which stores all but the last pass and puts each row together on
 * demand. Rows are consumed strictly in order on both paths, and a failure inside libpng_.Run
 * leaves the decoder unusable.
 */
#include "formats/png/png_decoder.h"

#include <png.h>

#include <cstring>

#include "base/checked.h"
#include "quor/png.h"

namespace QUOR::Impl {

PngDecoder::PngDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatPNG), chunks_(stream, options) {
  // The read function has to be in place before ReadPngHeader makes libpng ask for its first
  // bytes.
  libpng_.Run([&](png_structp png, png_infop) { png_set_read_fn(png, this, StreamRead); });
  header_ = ReadPngHeader(libpng_, options, targetSize_);
  Describe();
  if (options.GetIntValue(eQUORFormatPNG, eQUORPngOptionNoTrailingExif) != 1u) {
    // When this is set, the image still decodes up to its end, but the read that takes the last
    // row fails.
    breaksOff_ = !chunks_.FindTrailingExif();
  }
  options.RequireInterleaved();
  if (Resamples() && FitsMaxDimensions()) CheckResamplingMethod(targetSize_.method);
}

void PngDecoder::Describe() {
  const PixelLayout& layout = header_.layout;
  const uint32_t colorCount = layout.componentCount - header_.hasAlpha;
  const bool isIndexed = header_.colorSpace == eQUORColorSpaceIndexed;
  description_ = PixelDescription::Colors(
      colorCount, layout.bitDepth,
      header_.hasAlpha ? std::optional(eQUORComponentAlpha) : std::nullopt);
  for (uint32_t c = 0; c < layout.componentCount && isIndexed; ++c) {
    description_.components[c].type = eQUORComponentIndex;
  }
  description_.sourceBitDepth = header_.sourceBitDepth;
  description_.colorSpace = header_.colorSpace;
  description_.transparency = isIndexed && header_.hasTransparencyChunk ? eQUORTransparencyPalette
                              : header_.hasAlpha                        ? eQUORTransparencyAlpha
                                                                        : eQUORTransparencyNone;

  // A palette with transparency has entries of four components, alpha last.
  description_.hasPalette = !header_.palette.empty();
  // The size of an entry decides the count below: 768 bytes of three components and 1024 bytes of
  // four both make 256 entries.
  const bool hasAlphaEntries = description_.hasPalette && header_.hasTransparencyChunk;
  const uint32_t entryComponents = kRgbEntryComponents + hasAlphaEntries;
  description_.palette = std::nullopt;
  if (description_.hasPalette) {
    description_.palette = DescribePalette(
        header_.palette.data(), static_cast<uint32_t>(header_.palette.size() / entryComponents),
        entryComponents);
  }
  description_.ListPaletteChannels(entryComponents);
  if (hasAlphaEntries) description_.paletteTransparency = eQUORTransparencyAlpha;
  // No entry is reported as the fully transparent one: the query fails, rather than answering
  // that there is none as the formats without transparent entries do.
  description_.transparentIndexQuery = TransparentIndexRule::kRefuse;
}

void PngDecoder::StreamRead(png_structp png, uint8_t* data, size_t size) {
  auto& self = *static_cast<PngDecoder*>(png_get_io_ptr(png));
  self.libpng_.Callback([&] {
    // libpng reads a chunk's length and type in one request of eight bytes. That request is
    // answered with the next header the sieve lets through; signature, chunk data and checksums
    // come directly from the stream.
    if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR) {
      Require(size == sizeof(ChunkHeader), eQUORErrorFailed);
      std::ranges::copy(self.chunks_.NextHeader().bytes, data);
    } else {
      self.stream_.ReadExact(data, size, eQUORErrorFailed);
    }
  });
}

const PngHeader& PngDecoder::Header() const {
  // Fails once an error has released libpng's structures, so that a broken decoder does not go on
  // answering from its header.
  libpng_.RequireAlive();
  return header_;
}

ChunkSieve& PngDecoder::Chunks() {
  libpng_.RequireAlive();
  return chunks_;
}

PixelLayout PngDecoder::GetNativePixelPartInfo(uint32_t part) {
  Require(part == 0, eQUORErrorInvalidArgument);
  if (Resamples()) return targetSize_.Delivered(header_.layout);
  return header_.layout.WithHeight(std::min(rowsPerBand_, RowsLeft()));
}

void PngDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  uint8_t* pixels = buffers.Only();
  if (!Resamples()) return ReadRows(pixels, std::min(rowsPerBand_, RowsLeft()));

  Require(nextRow_ == 0, eQUORErrorFailed);  // As a resampler answers that has no rows left.
  // An interlaced image whose passes are not held cannot be read in batches, because ReadRows
  // takes every pass over the rows of one call.
  targetSize_.DeliverRows(
      header_.layout, pixels,
      {.decoder = this, .readInBatches = !header_.interlaced || header_.holdsPasses},
      header_.hasAlpha ? AlphaFiltering::kOnWhite : AlphaFiltering::kPlain);
}

void PngDecoder::ReadRows(uint8_t* rows, uint32_t rowCount) {
  Require(rowCount > 0, eQUORErrorRowOutOfRange);
  if (header_.holdsPasses) return WidenRows(rows, rowCount);
  const uint64_t rowBytes = header_.layout.rowBytes;
  // For an interlaced image, libpng adds each pass's pixels to what the earlier passes left in the
  // row. The rows therefore have to stay in place through all seven rounds, and the call has to
  // cover the full height.
  const int passes = header_.interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
  // Moves on before the reading, so that the test at the end of the body sees what is left after
  // this call.
  nextRow_ += rowCount;

  libpng_.Run([&](png_structp png, png_infop) {
    for (int pass = 0; pass < passes; ++pass) {
      for (uint32_t y = 0; y < rowCount; ++y) {
        uint8_t* row = rows + y * rowBytes;
        // libpng leaves alone the bits that packed pixels have to spare.
        if (pass == 0) row[rowBytes - 1] = 0;
        png_read_row(png, row, nullptr);
      }
    }
    // Thrown inside the body, so Run releases the structures as it does for an error of libpng.
    Require(!breaksOff_ || RowsLeft() > 0, eQUORErrorFailed);
  });
}

void PngDecoder::WidenRows(uint8_t* rows, uint32_t rowCount) {
  Require(rowCount <= RowsLeft(), eQUORErrorFailed);
  for (uint32_t i = 0; i < rowCount; ++i) NextWidenedRow(rows + i * header_.layout.rowBytes);
  nextRow_ += rowCount;
}

// Writes one row and returns how many rows in succession equal it. For rows A, A, B and a rowCount
// of 5 it writes A, keeps B in ahead_ and returns 2: nextRow_ has moved by two, widenedRows_ by
// three. A return of 0 means that nothing was consumed.
uint32_t PngDecoder::ReadRepeatedRows(uint8_t* row, uint32_t rowCount) {
  if (!header_.holdsPasses || rowCount == 0 || rowCount > RowsLeft()) return 0;
  NextWidenedRow(row);
  // Each row that follows is widened ahead, and kept there for the next call unless it repeats.
  const size_t rowBytes = header_.layout.rowBytes;
  uint32_t repeats = 1;
  for (; repeats < rowCount; ++repeats) {
    // ahead_ has its room by now, since the first widened row made ReadPasses allocate it.
    WidenRow(ahead_.data());
    if (std::memcmp(ahead_.data(), row, rowBytes) != 0) {
      holdsAhead_ = true;
      break;
    }
  }
  nextRow_ += repeats;
  return repeats;
}

void PngDecoder::NextWidenedRow(uint8_t* row) {
  // Taking the row clears the mark, so a row kept ahead is delivered once and WidenRow continues
  // behind it.
  if (std::exchange(holdsAhead_, false)) {
    std::memcpy(row, ahead_.data(), header_.layout.rowBytes);
  } else {
    WidenRow(row);
  }
}

void PngDecoder::WidenRow(uint8_t* row) {
  // Has to come before stored_ and scratch_ are used, as it allocates both. It also leaves libpng
  // at the start of the last pass.
  if (widenedRows_ == 0) ReadPasses();
  // Empty again after the last row, so a call beyond the end of the image fails here.
  Require(passes_.has_value(), eQUORErrorFailed);
  const uint32_t y = widenedRows_++;
  const bool inLastPass = InterlacedPasses::InLastPass(y);
  // The last pass holds rows 1, 3, 5 and so on in the order they are needed, so each is read just
  // in time. Skipping or repeating a y would put libpng out of step with the image.
  if (inLastPass) ReadStoredRow(stored_.data());
  if (!header_.widener) {
    passes_->Deliver(y, stored_.data(), header_.wideningTable, scratch_.data(), row);
  } else if (inLastPass) {
    header_.widener->Widen(stored_.data(), row);
  } else {
    passes_->Interleave(y, header_.storedBitsPerPixel / 8, scratch_.data());
    header_.widener->Widen(scratch_.data(), row);
  }
  // Nothing is left to widen, so the held passes and the second reader are given up without
  // waiting for the decoder's end.
  if (widenedRows_ == header_.layout.size.height) {
    passes_.reset();
    header_.widener.reset();
  }
}

// All but the last pass.
void PngDecoder::ReadPasses() {
  const PixelLayout& layout = header_.layout;
  // libpng writes a row of the whole image's width whatever the pass.
  const uint64_t storedBytes =
      CeilDivide(uint64_t{layout.size.width} * header_.storedBitsPerPixel, 8);
  stored_ = Buffer<uint8_t>(storedBytes);
  // A row widened through the table, or one put together at the file's depth for the widener.
  scratch_ =
      Buffer<uint8_t>(header_.widener ? storedBytes : layout.rowBytes + WideningTable::kSlackBytes);
  ahead_ = Buffer<uint8_t>(layout.rowBytes);
  InterlacedPasses& passes = passes_.emplace(layout.size, header_.storedBitsPerPixel);
  // Counts the last pass too, whose rows WidenRow takes later.
  storedRowsLeft_ = passes.StoredRows();
  for (uint32_t pass = 0; pass < InterlacedPasses::kLastPass; ++pass) {
    // A small image lacks some passes, and libpng skips those, so asking for their rows would take
    // rows of the next pass.
    for (uint32_t row = 0; passes.Delivers(pass) && row < passes.Rows(pass); ++row) {
      ReadStoredRow(stored_.data());
      const std::span<uint8_t> kept = passes.Row(pass, row);
      // Only the front of the full-width row belongs to the pass, and only that much is kept.
      std::copy_n(stored_.data(), kept.size(), kept.data());
    }
  }
}

void PngDecoder::ReadStoredRow(uint8_t* row) {
  Require(storedRowsLeft_ > 0, eQUORErrorFailed);
  // Counted down first, so that the test in the body finds zero at the last row of the file.
  --storedRowsLeft_;
  libpng_.Run([&](png_structp png, png_infop) {
    png_read_row(png, row, nullptr);
    Require(!breaksOff_ || storedRowsLeft_ > 0, eQUORErrorFailed);
  });
}

bool PngDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  if (Resamples()) return false;
  const uint32_t height = header_.layout.size.height;
  const uint64_t rows = bytes == kUnlimitedBudget ? height : bytes / header_.layout.rowBytes;
  Require(rows <= UINT32_MAX, eQUORErrorNotSupported);

  // Every pass of an interlaced image goes through all of its rows.
  const bool suffices = rows >= (header_.interlaced ? height : 1);
  // A budget of 100000 bytes at 3000 a row gives bands of 33 rows. If the image is interlaced and
  // 1000 rows high, 33 do not suffice, and the band falls back to all rows with false as the
  // answer; so does a budget below one row.
  rowsPerBand_ = suffices ? std::min(static_cast<uint32_t>(rows), height) : kAllRows;
  return suffices;
}

TileInfoPair PngDecoder::GetTileInfo() {
  const QUORDimension size = Header().layout.size;
  // Without a budget that holds, a band is the whole image.
  return {.size = {size.width, std::min(rowsPerBand_, size.height)}, .origin = {0, nextRow_}};
}

bool PngDecoder::DecodeNextTile() {
  // Shortens the final band: 100 rows in bands of 33 end with a band of one.
  rowsPerBand_ = std::min(rowsPerBand_, RowsLeft());
  return RowsLeft() > 0;
}

std::optional<uint32_t> PngDecoder::GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) {
  Require(format == eQUORFormatPNG, eQUORErrorInvalidArgument);
  switch (key) {
    case eQUORPngKeyBackground:
      return Header().background;
    case eQUORPngKeyInterlaced:
      return Header().interlaced;
    case eQUORPngKeyPrivateChunkCount:
      return static_cast<uint32_t>(Chunks().PrivateChunks().Entries().size());
    default:
      ThrowQUORError(eQUORErrorInvalidArgument);
  }
}

bool PngDecoder::HasPrivateChunk(QUORFormatType format, uint32_t index) {
  // The format is compared first, so a question about another format is answered with false even
  // after a failure. For PNG, Chunks() also checks that the decoder is alive, which lets the
  // callers use chunks_ directly afterwards.
  return format == eQUORFormatPNG && index < Chunks().PrivateChunks().Entries().size();
}

std::optional<ByteView> PngDecoder::GetMetaDataBlobAtIndex(QUORFormatType format, uint32_t key,
                                                           uint32_t index) {
  if (!HasPrivateChunk(format, index)) return std::nullopt;
  PrivateChunkReader& chunks = chunks_.PrivateChunks();
  switch (key) {
    case eQUORPngKeyChunkPrefix:
      return chunks.Entries()[index].prefix;
    case eQUORPngKeyChunkName:
      return chunks.Entries()[index].name;
    case eQUORPngKeyChunkBody:
      // Unlike the prefix and the name, which are at hand in the entry, the body is inflated on
      // request.
      return chunks.InflateForHost(index);
    default:
      return std::nullopt;
  }
}

std::optional<uint32_t> PngDecoder::GetMetaDataBlobClientBuffer(QUORFormatType format, uint32_t key,
                                                                uint32_t index,
                                                                std::span<uint8_t> buffer) {
  if (key != eQUORPngKeyChunkBody || !HasPrivateChunk(format, index)) return std::nullopt;
  return chunks_.PrivateChunks().InflateInto(index, buffer);
}

}  // namespace QUOR::Impl
