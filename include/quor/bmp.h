#pragma once

// BMP.
//
// Reading: colours come blue first unless eQUORColorSpaceOptionRGB is set, except those of a
// palette, which come red first. A 16- or 32-bit file has a fourth component of type filler, which
// holds whatever alpha the file has, until an option asks for a conversion; an added alpha replaces
// it. With a target size, a palette image comes as colours. Bands come in the order of the file,
// which mostly is from the bottom up, and can be filled only once. If run-length data ends early,
// so do the bands; the rows that none has covered are palette entry 0. A palette is
// reported with as many entries as the file has, up to 256: an index cannot name more, so any
// beyond are left out.
//
// Writing: 8-bit samples in eQUORColorSpaceRGB (the default) or eQUORColorSpaceIndexed. Colours are
// taken to be blue first unless the layout says 0, 1, 2. A palette has at most 256 entries, which
// are always read as 8-bit red, green and blue.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct BmpEncodeOptions;
}
using Impl::BmpEncodeOptions;
}  // namespace QUOR

/// The keys of QUORDecodeOptionsSetIntValue for eQUORFormatBMP.
enum QUORBmpOption : uint32_t {
  /// Non-zero: whatever the other options say, a 16-bit file comes with three components and a
  /// 32-bit file with four.
  eQUORBmpOptionComponentsByDepth = 0,
};

/// There is nothing to set in them.
QUOR_API QUORError QUORLibCreateBmpEncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::BmpEncodeOptions** options);
QUOR_API void QUORLibDestroyBmpEncodeOptions(QUOR::BmpEncodeOptions* options);

QUOR_API QUORError QUORLibCreateEncoderForBMP(QUOR::LibraryInstance* instance,
                                              QUOR::OutputStream* stream,
                                              QUOR::BmpEncodeOptions* options,
                                              QUOR::Encoder** encoder);
