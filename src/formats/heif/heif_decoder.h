/*
 * Makes the HEIF decoder reachable through its format record alone.
 */
#pragma once

#include "core/decoder_factory.h"

namespace QUOR::Impl {

extern const DecoderFormat kHEIFFormat;

}  // namespace QUOR::Impl
