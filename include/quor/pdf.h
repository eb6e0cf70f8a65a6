#pragma once

// PDF, written only: one page, a point for each pixel, that holds the image deflated. It takes
// grey, RGB or CMYK (inverted on the way) of 8 or 16 bits, in any layout, and XMP.
//
// One write takes the whole image, or as many rows as the height given to QUOREncoderSetTileInfo.
// The write that brings the last row completes the document. A write after that, after a failed one
// or after a change of size, depth or colour space gives eQUORErrorInvalidState. A document that
// would reach 2 GiB gives eQUORErrorLimitExceeded.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct PdfEncodeOptions;
}
using Impl::PdfEncodeOptions;
}  // namespace QUOR

/// There is nothing to set, but the encoder's creation asks for a record.
QUOR_API QUORError QUORLibCreatePdfEncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::PdfEncodeOptions** options);
QUOR_API void QUORLibDestroyPdfEncodeOptions(QUOR::PdfEncodeOptions* options);

/// The document starts where the stream stands at the first write, which without a position
/// callback must be the stream's start. The stream needs a seek callback.
QUOR_API QUORError QUORLibCreateEncoderForPDF(QUOR::LibraryInstance* instance,
                                              QUOR::InputOutputStream* stream,
                                              QUOR::PdfEncodeOptions* options,
                                              QUOR::Encoder** encoder);
