/*
 * Delivers a channel's rows one after another, either raw or unpacked from PackBits. The
 * constructor finds where the channel starts and seeks there once. After that each ReadRow
 * continues where the last one left the stream, so rows can only be taken in order.
 */
#include "formats/lmc/lmc_channel_reader.h"

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

// Stops when either side is used up, and answers with the bytes written.
size_t UnpackBits(ByteView packed, std::span<uint8_t> row) {
  constexpr int kNoOperation = -128;
  ByteReader in(packed);
  size_t written = 0;
  while (in.Remaining() > 1 && written < row.size()) {
    const int control = static_cast<int8_t>(in.U8());
    const size_t room = row.size() - written;
    if (control >= 0) {
      // A control of 2 copies the next 3 bytes, fewer if the input or the row ends first.
      const ByteView literals = in.Take(std::min({size_t(control) + 1, in.Remaining(), room}));
      std::ranges::copy(literals, &row[written]);
      written += literals.size();
    } else if (control != kNoOperation) {
      // A control of -3 writes the next byte 4 times, as far as the row has room.
      const size_t count = std::min<size_t>(1 - control, room);
      std::fill_n(&row[written], count, in.U8());
      written += count;
    }
  }
  return written;
}

}  // namespace

LmcChannelReader::LmcChannelReader(InputStream& stream, const LmcImageData& data, uint32_t channel,
                                   uint32_t height, size_t rowBytes)
    : stream_(stream), data_(data), rowBytes_(rowBytes), nextRow_(uint64_t{channel} * height) {
  uint64_t offset = data.offset;
  if (data.packBits) {
    // Packed rows vary in length, so those of the earlier channels are added up: with channel 2
    // and height 100, rows 0 to 199.
    for (uint64_t row = 0; row < nextRow_; ++row) offset += PackedLength(row);
  } else {
    offset += nextRow_ * rowBytes;
  }
  stream.SeekTo(offset);
}

size_t LmcChannelReader::PackedLength(uint64_t row) const {
  return LoadBE<uint16_t>(&data_.rowTable[2 * row]);
}

size_t LmcChannelReader::ReadRow(uint8_t* row) {
  if (!data_.packBits) {
    stream_.ReadExact(row, rowBytes_, eQUORErrorEndOfData);
    return rowBytes_;
  }
  packed_.resize(PackedLength(nextRow_++));
  stream_.ReadExact(packed_.data(), packed_.size(), eQUORErrorEndOfData);
  return UnpackBits(packed_, {row, rowBytes_});
}

}  // namespace QUOR::Impl
