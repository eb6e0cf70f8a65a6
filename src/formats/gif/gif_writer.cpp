/*
 * Writes a GIF stream: a header with the first frame, then a control block, a descriptor and LZW
 * data for each frame, and one trailer at the end. The first frame sets the screen size, and its
 * palette becomes the global table; later frames carry their own. A failed write is remembered in
 * failure_ and thrown again by later calls, since nothing can follow a block that was cut short.
 */
#include "formats/gif/gif_writer.h"

#include "base/byte_reader.h"
#include "formats/gif/lzw_encoder.h"

namespace QUOR::Impl {
namespace {

using namespace Gif;

// Only the visible width, without what may pad the row in memory.
ByteView RowOf(const PixelView& indices, uint32_t y) {
  return {indices.Row(y), indices.layout.size.width};
}

// An index beyond the table would be coded as a clear or an end code.
bool FitsTable(const PixelView& indices, const Palette& table) {
  uint8_t usedBits = 0;
  for (uint32_t y = 0; y < indices.layout.size.height; ++y) {
    for (uint8_t index : RowOf(indices, y)) usedBits |= index;
  }
  // The entry count is a power of two, so the combined bits stay below it only if each index does.
  // With 8 entries, 5 and 2 combine to 7 and pass, while a single 8 fails.
  return usedBits < table.EntryCount();
}

// The file holds the bits less one: a table of 8 bits gives 0x87.
uint8_t TableFlags(const Palette& table) {
  return static_cast<uint8_t>(kHasColorTable | (table.bits - 1));
}

}  // namespace

GifWriter::~GifWriter() {
  // Without a header the host's stream holds nothing of ours, and a broken file stays broken.
  if (firstFrame_ || finished_ || failure_ != eQUORErrorNone) return;
  // A destructor must not throw, so an error ends here.
  CatchError([&] {
    stream_.WriteByte(kTrailer);
    stream_.Flush();
  });
}

void GifWriter::Finish() {
  ThrowIfError(failure_);
  Require(!firstFrame_ && !finished_, eQUORErrorInvalidState);
  // A failure is kept, which also stops the destructor from writing a second trailer.
  failure_ = CatchError([&] {
    stream_.WriteByte(kTrailer);
    stream_.Flush();
  });
  ThrowIfError(failure_);
  finished_ = true;
}

void GifWriter::WriteFrame(const PixelView& indices, const Palette& table,
                           const GraphicControl& control) {
  ThrowIfError(failure_);
  Require(!finished_, eQUORErrorInvalidState);
  // This check and the next come before any output and leave failure_ alone, so after a refusal
  // the host can still send another frame.
  Require(FitsTable(indices, table), eQUORErrorInvalidArgument);
  // Readers clip every frame to the screen, which the first one sets.
  const QUORDimension size = indices.layout.size;
  Require(firstFrame_ || (size.width <= screen_.width && size.height <= screen_.height),
          eQUORErrorInvalidArgument);
  failure_ = CatchError([&] {
    if (firstFrame_) WriteHeader(size, table);
    WriteGraphicControl(control);
    WriteImage(indices, table);
    // Only the trailer waits, for Finish or for the destructor, which cannot report a failure.
    stream_.Flush();
  });
  ThrowIfError(failure_);
  // Changed only after success, because WriteImage still asks firstFrame_ whether the header's
  // table serves this frame.
  if (firstFrame_) screen_ = size;
  firstFrame_ = false;
}

void GifWriter::WriteHeader(QUORDimension size, const Palette& table) {
  stream_.Write(AsBytes(kSignature89));
  WriteSize(size);
  // The table's bits appear twice, as its size and as the colour resolution: 8 bits give 0x87 |
  // 0x70 = 0xF7.
  stream_.WriteByte(
      static_cast<uint8_t>(TableFlags(table) | (table.bits - 1) << kColorResolutionShift));
  WriteBytes({/*background index*/ 0, /*aspect ratio*/ 0});
  WriteColorTable(table);

  // A file without the loop extension plays once, so that count needs no block.
  if (loopCount_ == kPlayOnce) return;
  WriteBytes({kExtension, kApplicationLabel, kLoopApplication.size()});
  stream_.Write(AsBytes(kLoopApplication));
  WriteBytes({kLoopSubBlockBytes, kLoopSubBlockId});
  stream_.WriteU16LE(loopCount_);
  stream_.WriteByte(kTerminator);
}

void GifWriter::WriteGraphicControl(const GraphicControl& control) {
  // Disposal 2 with transparency packs to 0x09.
  const auto packed = static_cast<uint8_t>(control.disposal << kDisposalShift |
                                           (control.hasTransparency ? kHasTransparency : 0));
  WriteBytes({kExtension, kGraphicControlLabel, kGraphicControlBytes, packed});
  stream_.WriteU16LE(control.delay);
  WriteBytes({control.transparentIndex, kTerminator});
}

void GifWriter::WriteImage(const PixelView& indices, const Palette& table) {
  WriteBytes({kImageDescriptor, /*left*/ 0, 0, /*top*/ 0, 0});
  WriteSize(indices.layout.size);
  // Zero flags mean no local table, and readers fall back on the global one.
  stream_.WriteByte(firstFrame_ ? 0 : TableFlags(table));
  if (!firstFrame_) WriteColorTable(table);

  stream_.WriteByte(static_cast<uint8_t>(table.bits));
  LzwEncoder lzw(stream_, table.bits);
  for (uint32_t y = 0; y < indices.layout.size.height; ++y) lzw.Encode(RowOf(indices, y));
  // Comes after the last row, to complete the image data before the next block starts.
  lzw.FinishEncode();
}

void GifWriter::WriteColorTable(const Palette& table) {
  // The entries go out as they lie in memory, and their number must match the bits in the flags,
  // or readers lose their place.
  stream_.Write(table.colors.data(), table.EntryCount() * sizeof(Rgb));
}

void GifWriter::WriteSize(QUORDimension size) {
  stream_.WriteU16LE(static_cast<uint16_t>(size.width));
  stream_.WriteU16LE(static_cast<uint16_t>(size.height));
}

}  // namespace QUOR::Impl
