#pragma once

// The parsers of single segments. Each takes the bytes after the length field, and throws the code
// of the first fault that it finds.

#include "jpeg/decode/frame.h"
#include "jpeg/decode/stream_reader.h"

namespace GXJPEG::Impl::inline Decoding {

Frame ParseFrameHeader(ByteView segment, GXJPEGFrameType type);
Scan ParseScanHeader(ByteView segment, const Frame& frame, const Tables& tables);
void ParseQuantizationTables(ByteView segment, Tables& tables);
void ParseHuffmanTables(ByteView segment, Tables& tables);

// The tables as they stand, in the form that hosts get.
GXJPEGTableInfo DescribeTables(const Header& header);

}  // namespace GXJPEG::Impl::inline Decoding
