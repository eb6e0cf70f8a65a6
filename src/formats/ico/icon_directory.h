#pragma once

// The directory at the head of an icon or cursor file.

#include "core/input_stream.h"
#include "core/output_stream.h"
#include "quor/types.h"

namespace QUOR::Impl {

// The rest of an entry only repeats, often wrongly, what its image says itself.
struct IconEntry {
  uint32_t size;
  uint32_t offset;
};

struct IconDirectory {
  bool isCursor;
  Vector<IconEntry> entries;  // At least one.
};

IconDirectory ReadIconDirectory(InputStream& stream);

// The directory of an icon whose only image follows at once.
void WriteIconDirectory(OutputStream& stream, QUORDimension size, uint16_t bitsPerPixel,
                        uint32_t imageBytes);

}  // namespace QUOR::Impl
