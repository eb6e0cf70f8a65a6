#pragma once

#include "formats/png/libpng_context.h"
#include "formats/png/png_encode_options.h"
#include "formats/png/private_chunks.h"

namespace QUOR::Impl {

// What only the chunks before the image data can hold.
struct PngLeadingChunks {
  std::optional<uint32_t> background;  // 0xBBGGRR
  std::optional<uint32_t> renderingIntent;
  Bytes iccProfile;
  Vector<PackedChunk> privateChunks;
};

// The file's side of the encoder: its chunks and rows, through libpng. The caller keeps to the
// order of a file.
class PngWriter {
 public:
  PngWriter(OutputStream& stream, const PngEncodeOptions& options);

  void RequireAlive() const { libpng_.RequireAlive(); }

  // Set after the header, these go behind the image data.
  void SetXmp(ByteView packet);
  void SetExif(ByteView block);

  // Without a palette the component count tells the colour type.
  void WriteHeader(const PixelLayout& layout, const PaletteRecord* palette,
                   const PngLeadingChunks& chunks);
  void WriteRows(const PixelView& rows);
  void WriteInterlaced(const PixelView& image);
  void Finish();

  // All image data and the end of the file.
  void WriteInParallelAndFinish(const PixelView& image);

 private:
  static void StreamWrite(png_struct_def* png, uint8_t* data, size_t size);
  static void StreamFlush(png_struct_def* png);
  void WriteChunk(const char* name, ByteView data);

  OutputStream& stream_;
  const PngEncodeOptions& options_;
  LibpngContext libpng_{LibpngContext::Direction::kWrite};
};

}  // namespace QUOR::Impl
