#pragma once

// The marker segments, and the rules for their order.

#include "jpeg/encode/output_stream.h"
#include "jpeg/encode/quantization.h"
#include "jpeg/encode/scan_script.h"

namespace GXJPEG::Impl::inline Encoding {

class MarkerWriter {
 public:
  MarkerWriter(const GXJPEGOutputCallbacks& callbacks, bool writeTables);

  bool HasFrameHeader() const { return hasFrameHeader_; }

  void WriteApplicationData(const GXJPEGApplicationData& segment);
  void WriteQuantTables(const Quantization& quantization);
  void WriteRestartInterval(uint32_t mcuCount);
  // With the APP14 segment before it, unless the caller wrote one.
  void WriteFrameHeader(const Frame& frame, GXJPEGEncodeMode mode);
  void WriteHuffmanTables(TablesInUse inUse, const HuffmanTables& tables);
  void WriteScanHeader(const Scan& scan);
  void WriteScanData(JPEGOutputByteStream& data) { data.AppendToParent(stream_); }
  void WriteEndOfImage();

 private:
  void WriteAPP14(const Frame& frame);
  void WriteMarker(uint8_t marker);
  void WriteSegment(uint8_t marker, std::span<const uint8_t> payload);

  JPEGOutputStream stream_;
  bool writeTables_;
  bool hasAPP14_ = false;
  bool hasFrameHeader_ = false;
};

}  // namespace GXJPEG::Impl::inline Encoding
