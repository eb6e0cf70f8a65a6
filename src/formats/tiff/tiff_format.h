#pragma once

// The two ways into this folder. Neither brings libtiff's headers along.

#include "core/decoder_factory.h"
#include "core/encoder.h"
#include "quor/tiff.h"

namespace QUOR::Impl {

extern const DecoderFormat kTiffFormat;

std::unique_ptr<Encoder> MakeTiffEncoder(InputOutputStream& stream,
                                         const TiffEncodeOptions& options);

}  // namespace QUOR::Impl
