#pragma once

// Icons (ICO) and cursors (CUR).
//
// Reading: QUORDecoderDecodeNextImage walks the entries, also past one that it fails to open. A PNG
// entry behaves as a PNG file does. A bitmap entry is never resampled, and comes as red, green,
// blue and, unless that is dropped, alpha if any of the bit depth, palette, colour space and
// transparency options is set. Otherwise it comes as it is stored, in two parts: indices or colours
// (blue first; at 16 bits, from the low end of a little-endian word), then a 1-bit mask that is set
// where the icon is transparent. Its rows are padded to four bytes either way. A 32-bit entry whose
// size in the directory ends with its colours has no mask, and comes with a clear one.
//
// Writing: one image of at most 255 x 255, from 8-bit RGB or grey. Set the colour space and
// eQUORTransparencyAlpha before the layout. Colours are taken to be blue first unless the layout
// begins 0, 1, 2, and alpha to follow them.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct IconEncodeOptions;
}
using Impl::IconEncodeOptions;
}  // namespace QUOR

/// There is nothing to set in them.
QUOR_API QUORError QUORLibCreateIconEncodeOptions(QUOR::LibraryInstance* instance,
                                                  QUOR::IconEncodeOptions** options);
QUOR_API void QUORLibDestroyIconEncodeOptions(QUOR::IconEncodeOptions* options);

QUOR_API QUORError QUORLibCreateEncoderForICON(QUOR::LibraryInstance* instance,
                                               QUOR::OutputStream* stream,
                                               QUOR::IconEncodeOptions* options,
                                               QUOR::Encoder** encoder);
