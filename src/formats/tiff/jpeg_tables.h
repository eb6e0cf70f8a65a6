#pragma once

// The tables that all JPEG tiles of a page share.

#include "base/buffer.h"
#include "formats/jpeg/engine.h"

namespace QUOR::Impl::Tiff {

// How to code a frame's coefficients again as baseline data. The block is the host's: one that no
// baseline frame can have gives eQUORErrorNotSupported.
GXJPEGEncodeParameters BuildJpegParameters(const JpegTableBlock& block);

// The value of the JPEGTables field: a stream of nothing but the tables.
Bytes BuildJpegTables(const GXJPEGEncodeParameters& parameters);

}  // namespace QUOR::Impl::Tiff
