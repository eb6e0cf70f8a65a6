/*
 * Reads a GIF stream block by block and stops at the data of each image, which the caller then
 * fetches in sub-blocks. Every byte passes through Read, which counts the offset from the
 * signature and reuses one scratch buffer, so a view lasts only until the next read. The offset
 * lets Restart seek back to a frame seen earlier. What extensions say is gathered in a copy of the
 * current frame, which replaces it once an image descriptor has been read.
 */
#include "formats/gif/gif_parser.h"

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

using namespace Gif;

// Written by some programs in place of the trailer.
constexpr uint8_t kOtherTrailer = 0x3C;
// Stray bytes between blocks: 0 and 1 pass freely, of the others only a few.
constexpr uint8_t kLastPaddingByte = 1;
constexpr int kMaxJunkBytes = 3;

// Stands in for a missing global table: index i becomes the grey (i, i, i).
Palette GreyRamp() {
  Palette table = {.bits = 8};
  for (uint32_t i = 0; i < table.EntryCount(); ++i) table.colors[i].fill(static_cast<uint8_t>(i));
  return table;
}

}  // namespace

GifParser::GifParser(InputStream& stream) : stream_(stream) {
  ReadHeader();
  // Only the first frame can change the screen; later ones are left as they are, even if they
  // stick out.
  if (ParseBlocks()) FitScreenToFirstFrame();
}

ByteView GifParser::ReadSubBlock() {
  if (!inSubBlocks_) return {};
  const size_t length = Read(1)[0];
  // A zero length ends the data. Further calls then answer empty without touching the stream,
  // which would otherwise lose the next block's first byte.
  inSubBlocks_ = length != kTerminator;
  return Read(length);
}

bool GifParser::ParseBlocks() {
  SkipSubBlocks();
  // The copy hands down the last control values, the background index and transparencySeen. Since
  // only an image commits it, frame_ still describes the last image when the trailer comes.
  GifFrame next = frame_;
  next.hasOwnControl = false;
  // Once the trailer has been seen, further calls answer false and read nothing.
  for (int junkBytes = 0; !atTrailer_;) {
    const uint8_t introducer = Read(1)[0];
    if (introducer == kImageDescriptor) {
      ReadImageDescriptor(next);
      frame_ = next;
      return true;
    }
    if (introducer == kExtension) {
      ReadExtension(next);
      // An extension shows that the parser is in step again, so the count starts anew.
      junkBytes = 0;
    } else if (introducer == kTrailer || introducer == kOtherTrailer) {
      atTrailer_ = true;
    } else if (introducer > kLastPaddingByte) {
      Require(++junkBytes <= kMaxJunkBytes, eQUORErrorCorruptData);
    }
  }
  return false;
}

void GifParser::Restart(const GifFrame& frame) {
  if (!frame.dataOffset) return;
  // The signature need not be at position 0. With Tell() at 150 after 50 bytes read, it is at 100,
  // and that holds for every later seek.
  if (!signaturePosition_) signaturePosition_ = stream_.Tell() - offset_;
  // A stream without a seek callback stays where it is, and does not say so.
  const uint64_t position = *signaturePosition_ + *frame.dataOffset;
  Require(stream_.SeekTo(position) && stream_.Tell() == position, eQUORErrorReadFailed);
  offset_ = *frame.dataOffset;
  inSubBlocks_ = true;
  atTrailer_ = false;
  frame_ = frame;
}

ByteView GifParser::Read(size_t count) {
  if (count == 0) return {};
  const uint64_t delivered = stream_.Read(scratch_.data(), count);
  // Counted before the check, so that offset_ still matches the stream after a short read.
  offset_ += delivered;
  Require(delivered == count, eQUORErrorEndOfData);
  return {scratch_.data(), count};
}

void GifParser::SkipSubBlocks() {
  while (!ReadSubBlock().empty()) continue;
}

void GifParser::ReadHeader() {
  const ByteView signature = Read(kSignature89.size());
  Require(StartsWith(signature, kSignature87) || StartsWith(signature, kSignature89),
          eQUORErrorCorruptData);

  ByteReader in(Read(kScreenDescriptorBytes));  // The last byte, the aspect ratio, is not reported.
  // Braces evaluate from left to right, so the width is read before the height, as the file has
  // them.
  screenSize_ = {in.U16LE(), in.U16LE()};
  const uint8_t packed = in.U8();
  frame_.backgroundIndex = in.U8();
  globalTable_ = packed & kHasColorTable ? ReadColorTable(packed) : GreyRamp();
  frame_.table = globalTable_;
}

Palette GifParser::ReadColorTable(uint8_t packed) {
  // Low bits of 1 mean 2 bits and so 4 entries; 7 means 8 bits and 256.
  Palette table = {.bits = (packed & kTableBitsMask) + 1u};
  const ByteView entries = Read(table.EntryCount() * sizeof(Rgb));
  std::memcpy(table.colors.data(), entries.data(), entries.size());
  return table;
}

void GifParser::ReadExtension(GifFrame& frame) {
  const uint8_t label = Read(1)[0];
  if (label == kGraphicControlLabel) return ReadGraphicControl(frame);
  inSubBlocks_ = true;
  if (label == kApplicationLabel) ReadApplicationExtension();
  SkipSubBlocks();
}

void GifParser::ReadGraphicControl(GifFrame& frame) {
  ByteReader in(Read(1 + kGraphicControlBytes + 1));  // The length and the terminator go unchecked.
  in.Skip(1);
  const uint8_t packed = in.U8();
  // The initializers run in the order of the fields, which is also the order of the bytes. A
  // packed byte of 0x09 gives disposal 2 with transparency.
  frame.control = {
      .delay = in.U16LE(),
      .disposal = static_cast<QUORGifDisposal>(packed >> kDisposalShift & kDisposalMask),
      .hasTransparency = (packed & kHasTransparency) != 0,
      .transparentIndex = in.U8()};
  frame.hasOwnControl = true;
  if (frame.control.hasTransparency) {
    frame.backgroundIndex = frame.control.transparentIndex;
    frame.transparencySeen = true;
  }
}

void GifParser::ReadApplicationExtension() {
  const ByteView first = ReadSubBlock();
  if (StartsWith(first, kLoopApplication)) {
    const ByteView loop = ReadSubBlock();
    if (loop.size() == kLoopSubBlockBytes && loop[0] == kLoopSubBlockId)
      loopCount_ = LoadLE<uint16_t>(&loop[1]);
  } else if (StartsWith(first, kIccApplication) && iccProfile_.empty()) {
    // The first profile stays: the host may hold its address, and blocks can be read again.
    Bytes profile = CopyBytes(first.subspan(kIccApplication.size()));
    // The first piece had to be copied before this loop, because each read overwrites it.
    for (ByteView piece = ReadSubBlock(); !piece.empty(); piece = ReadSubBlock()) {
      profile.insert(profile.end(), piece.begin(), piece.end());
    }
    // Stored only when complete: if a read fails, iccProfile_ stays empty.
    iccProfile_ = std::move(profile);
  }
}

void GifParser::ReadImageDescriptor(GifFrame& frame) {
  ByteReader in(Read(kImageDescriptorBytes));
  frame.origin = {in.U16LE(), in.U16LE()};
  frame.size = {in.U16LE(), in.U16LE()};
  const uint8_t packed = in.U8();
  frame.interlaced = (packed & kInterlaced) != 0;
  // The table overwrites the bytes under `in`, so the descriptor must be fully read by now.
  frame.table = packed & kHasColorTable ? ReadColorTable(packed) : globalTable_;
  frame.rootBits = Read(1)[0];
  Require(frame.rootBits >= kMinRootBits && frame.rootBits <= kMaxCodeBits, eQUORErrorInvalidValue);
  // Taken after the root bits, so Restart lands on the length of the first sub-block.
  frame.dataOffset = offset_;
  inSubBlocks_ = true;
}

// On an axis where the first frame sticks out, the screen is taken to be wrong.
void GifParser::FitScreenToFirstFrame() {
  // With a screen 100 wide, a frame 90 wide at 20 ends at 110, so it moves to 0 and the screen
  // becomes 90 wide.
  const auto fit = [](uint32_t& start, uint32_t extent, uint32_t& screenExtent) {
    if (start + extent <= screenExtent) return;
    start = 0;
    screenExtent = extent;
  };
  fit(frame_.origin.x, frame_.size.width, screenSize_.width);
  fit(frame_.origin.y, frame_.size.height, screenSize_.height);
}

}  // namespace QUOR::Impl
