#pragma once

#include <span>

#include "core/decoder_factory.h"

namespace QUOR::Impl {

// Every format that the library reads, in the order in which an instance registers them by default.
std::span<const DecoderFormat* const> AllDecoderFormats();

// Answers null for a code that is not read. ICO and CUR are other names of ICON.
const DecoderFormat* FindDecoderFormat(QUORFormatType format);

}  // namespace QUOR::Impl
