/*
 * Creates and destroys PDF options and builds the encoder from them; unlike GIF or PNG, it needs a
 * stream of the type that both reads and writes.
 */
#include "quor/pdf.h"

#include "api/guard.h"
#include "formats/pdf/pdf_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreatePdfEncodeOptions(LibraryInstance* instance, PdfEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyPdfEncodeOptions(PdfEncodeOptions* options) { delete options; }

QUORError QUORLibCreateEncoderForPDF(LibraryInstance* instance, InputOutputStream* stream,
                                     PdfEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<PdfEncoder>(instance, stream, options, encoder);
}
