#pragma once

// What the container says of its primary picture, held against what the AV1 data codes.

#include <optional>

#include "core/input_stream.h"

namespace QUOR::Impl {

// A primary picture that is coded smaller than its image size (ispe) claims, which libavif would
// stretch to the claim however few bytes code it.
struct OverstatedSize {
  uint64_t sidesOffset;  // Of the claimed width and height, 32 bits each, in the file.
  QUORDimension coded;   // The largest frame that the AV1 sequence header allows.
};

// Reads the container's item boxes and the sequence header at the start of the primary item's data,
// nothing else. Throws eQUORErrorFailed where they are cut short or make no sense; a picture that
// is not one AV1 item (a grid, say) gives nothing.
std::optional<OverstatedSize> FindOverstatedSize(InputStream& stream, uint64_t length);

}  // namespace QUOR::Impl
