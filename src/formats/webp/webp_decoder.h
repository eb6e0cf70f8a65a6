/*
 * Declares the format entry that links WebP's signature to its decoder.
 */
#pragma once

#include "core/decoder_factory.h"

namespace QUOR::Impl {

extern const DecoderFormat kWebPFormat;

}  // namespace QUOR::Impl
