/*
 * Serialises the parts of a JPEG file around the entropy-coded data. Constructing the writer emits
 * SOI, and WriteEndOfImage emits EOI and drains the stream. Most segments are built in a Payload
 * on the stack, then WriteSegment puts the marker and length before them. Two flags steer the
 * output: writeTables_ suppresses the tables and the automatic APP14, and hasAPP14_ remembers one
 * from the caller, so application data must come before the frame header.
 */
#include "jpeg/encode/marker_writer.h"

#include <array>

#include "base/byte_order.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

// The data of one of the engine's own segments.
class Payload {
 public:
  // Keeps the low 8 bits, which U16 and Nibbles rely on, and does not check the capacity of
  // bytes_.
  void U8(uint32_t value) { bytes_[size_++] = static_cast<uint8_t>(value); }
  void Nibbles(uint32_t high, uint32_t low) { U8(high << 4 | low); }
  void U16(uint32_t value) {
    U8(value >> 8);
    U8(value);
  }
  void Append(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) U8(byte);
  }

  std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }

 private:
  // The largest is a DHT with every table.
  std::array<uint8_t, sizeof(HuffmanTables) + kPlainBitsAlphabet> bytes_;
  size_t size_ = 0;
};

Marker FrameMarker(GXJPEGEncodeMode mode) {
  if (mode == eGXJPEGModeBaseline) return kSOF0;
  return mode == eGXJPEGModeExtended ? kSOF1 : kSOF2;
}

}  // namespace

MarkerWriter::MarkerWriter(const GXJPEGOutputCallbacks& callbacks, bool writeTables)
    : stream_(callbacks), writeTables_(writeTables) {
  WriteMarker(kSOI);
}

void MarkerWriter::WriteApplicationData(const GXJPEGApplicationData& segment) {
  // The APPn markers are consecutive, so the index is added to APP0. Index 14 gives APP14, which
  // stops WriteFrameHeader from adding a second one.
  const auto marker = static_cast<uint8_t>(kAPP0 + segment.index);
  hasAPP14_ |= marker == kAPP14;
  WriteSegment(marker, {segment.data, segment.length});
}

void MarkerWriter::WriteQuantTables(const Quantization& quantization) {
  if (!writeTables_) return;
  Payload payload;
  for (uint32_t t = 0; t < quantization.tableCount; ++t) {
    payload.Nibbles(0, t);  // 8-bit entries.
    // The tables are held in row-major order, but DQT lists its entries in zigzag order.
    for (const uint8_t position : kZigzag) payload.U8(quantization.tables[t].quantizers[position]);
  }
  WriteSegment(kDQT, payload.Bytes());
}

void MarkerWriter::WriteRestartInterval(uint32_t mcuCount) {
  Payload payload;
  payload.U16(mcuCount);
  WriteSegment(kDRI, payload.Bytes());
}

void MarkerWriter::WriteAPP14(const Frame& frame) {
  constexpr uint8_t kYCbCr = 1;
  constexpr uint8_t kYCCK = 2;
  const bool inks =
      frame.colorFormat == eGXJPEGColorCMYK || frame.colorFormat == eGXJPEGColorInvertedCMYK;
  Payload payload;
  for (const char letter : kTransformIdentifier) payload.U8(letter);
  for (const uint32_t field : {100, 0xC000, 0}) payload.U16(field);  // The version, then flags.
  // Decoders read this byte to learn which colour transform to undo: YCCK for the two ink formats,
  // YCbCr otherwise.
  payload.U8(inks ? kYCCK : kYCbCr);
  WriteSegment(kAPP14, payload.Bytes());
}

void MarkerWriter::WriteFrameHeader(const Frame& frame, GXJPEGEncodeMode mode) {
  hasFrameHeader_ = true;
  if (writeTables_ && !hasAPP14_) WriteAPP14(frame);
  Payload payload;
  payload.U8(8);  // Bits in a sample.
  payload.U16(frame.height);
  payload.U16(frame.width);
  payload.U8(frame.componentCount);
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    // The component's index doubles as its identifier. WriteScanHeader uses the same numbers, so
    // the two must change together.
    payload.U8(c);
    payload.Nibbles(frame.components[c].horizontal, frame.components[c].vertical);
    payload.U8(frame.components[c].quantTable);
  }
  WriteSegment(FrameMarker(mode), payload.Bytes());
}

void MarkerWriter::WriteHuffmanTables(TablesInUse inUse, const HuffmanTables& tables) {
  if (!writeTables_) return;
  Payload payload;
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    if (!inUse[alphabet]) continue;
    // The alphabets are numbered class by class, so the quotient is the table class and the
    // remainder the table's slot within it. All tables in use share one DHT segment.
    payload.Nibbles(alphabet / kTablesPerClass, alphabet % kTablesPerClass);
    payload.Append(tables[alphabet].codeCounts);
    payload.Append(tables[alphabet].Symbols());
  }
  WriteSegment(kDHT, payload.Bytes());
}

void MarkerWriter::WriteScanHeader(const Scan& scan) {
  Payload payload;
  payload.U8(scan.componentCount);
  for (uint32_t c = scan.firstComponent; c < scan.firstComponent + scan.componentCount; ++c) {
    payload.U8(c);
    payload.Nibbles(scan.dcTables[c], scan.acTables[c]);
  }
  payload.U8(scan.first);
  payload.U8(scan.last);
  // The high nibble is the shift of the scan before, the low one that of this scan: refining from
  // shift 1 to 0 writes 0x10.
  payload.Nibbles(scan.previousShift, scan.shift);
  WriteSegment(kSOS, payload.Bytes());
}

void MarkerWriter::WriteEndOfImage() {
  WriteMarker(kEOI);
  stream_.Finish();
}

void MarkerWriter::WriteMarker(uint8_t marker) {
  const uint8_t bytes[] = {kMarkerPrefix, marker};
  stream_.WriteBlock(bytes);
}

void MarkerWriter::WriteSegment(uint8_t marker, std::span<const uint8_t> payload) {
  uint8_t length[2];
  // The length counts its own two bytes but not the marker, so the two-byte payload of DRI gives
  // 4.
  QUOR::Impl::StoreBE<uint16_t>(length, static_cast<uint16_t>(sizeof length + payload.size()));
  WriteMarker(marker);
  stream_.WriteBlock(length);
  stream_.WriteBlock(payload);
}

}  // namespace GXJPEG::Impl::inline Encoding
