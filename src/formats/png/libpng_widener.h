#pragma once

#include <functional>

#include "base/allocator.h"
#include "base/buffer.h"
#include "formats/png/libpng_context.h"

namespace QUOR::Impl {

// libpng's own transforms over rows that the decoder has put together itself, as those of an
// interlaced image of several samples a pixel: a second reader, of a file with the same header
// but no interlace, whose image data is made of each row as it is widened. The rows are stored
// uncompressed, with filter None and checksums that libpng is told to pass over, so that libpng
// only copies them before it transforms them.
class LibpngWidener {
 public:
  // `fileStart` holds the file up to its image data (PngPlainFileStart); `rowBytes` is a row at
  // the file's depth. `configure(png, info)` sets the transforms once libpng has read the header.
  LibpngWidener(Bytes fileStart, size_t rowBytes,
                const std::function<void(png_struct_def*, png_info_def*)>& configure);

  // Writes the row `stored`, at the file's depth, as libpng delivers it under the transforms.
  void Widen(const uint8_t* stored, uint8_t* row);

 private:
  // A piece of the stream: bytes of `framing_`, or of the row being widened.
  struct Piece {
    bool ofRow;
    size_t at;
    size_t size;
  };

  static void Read(png_struct_def* png, uint8_t* data, size_t size);
  void Serve(uint8_t* data, size_t size);

  LibpngContext libpng_{LibpngContext::Direction::kRead};
  Bytes fileStart_;
  // Each row is a chunk of image data: the checksum of the chunk before, the chunk's header, and
  // the row's filter byte and pixels in stored blocks.
  Bytes framing_;
  Vector<Piece> pieces_;
  // Where the stream stands: in `fileStart_` until it is served, then in the pieces of a row.
  size_t startServed_ = 0;
  size_t piece_ = 0;
  size_t inPiece_ = 0;
  const uint8_t* row_ = nullptr;
};

}  // namespace QUOR::Impl
