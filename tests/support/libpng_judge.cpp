/*
 * Reads and writes PNG files with libpng, and splits them into chunks or joins chunks into a file
 * without it. Reader and Writer own libpng's structs and install an error handler that throws, so
 * failures unwind through their destructors. Input comes from a shrinking span and output grows a
 * byte vector, both reached through libpng's io pointer. Images go through as rows, once for each
 * interlace pass.
 */
#include "support/libpng_judge.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace QUOR::Test {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng is built with unwind tables, so a test can do without its long jump.
[[noreturn]] void Throw(png_structp, png_const_charp message) {
  throw std::runtime_error(std::string("libpng: ") + message);
}
// Warnings are dropped; only errors end a test.
void Ignore(png_structp, png_const_charp) {}

// Cuts size bytes off the front of the caller's span, which thus serves as the read position. The
// check comes first because first() and subspan() do not make it.
ByteSpan Take(ByteSpan& rest, size_t size) {
  if (size > rest.size()) throw std::runtime_error("the PNG ends early");
  const ByteSpan taken = rest.first(size);
  rest = rest.subspan(size);
  return taken;
}

// Most significant byte first, as PNG wants it: 258 gives 0, 0, 1, 2.
void AppendU32(ByteVector& bytes, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(value >> shift & 0xFF);
}

struct Reader {
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
  // Members are initialized in the order of declaration, and info is created from png, so png must
  // stay first. The structured bindings below rely on this order too.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, Ignore);
  png_infop info = png_create_info_struct(png);
};

struct Writer {
  ~Writer() { png_destroy_write_struct(&png, &info); }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, Ignore);
  png_infop info = png_create_info_struct(png);
};

}  // namespace

Image ReadWithLibpng(ByteSpan file, LibpngPixels pixels) {
  Reader reader;
  auto& [png, info] = reader;
  // The span is this function's own copy, so reading uses it up without touching the caller's.
  png_set_read_fn(png, &file, [](png_structp self, png_bytep data, size_t size) {
    std::ranges::copy(Take(*static_cast<ByteSpan*>(png_get_io_ptr(self)), size), data);
  });
  png_read_info(png, info);
  // Expanding turns indices into RGB, small grey samples into 8 bits and tRNS into alpha.
  if (pixels != LibpngPixels::kAsStored) png_set_expand(png);
  if (pixels == LibpngPixels::kRgba8) {
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha only where there is none by now; alpha from the file or from tRNS
    // stays.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  // Makes the info describe the rows after the conversions, which the image is sized by. A 2-bit
  // palette file with tRNS, once expanded, has 4 channels of 8 bits.
  png_read_update_info(png, info);

  Image image = Image::Blank({png_get_image_width(png, info), png_get_image_height(png, info)},
                             png_get_channels(png, info), png_get_bit_depth(png, info));
  // There are 7 passes for Adam7 and 1 otherwise. Each pass fills in more pixels of the same rows,
  // so the image must keep its content between them.
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < image.size.height; ++y) png_read_row(png, image.Row(y), nullptr);
  }
  png_read_end(png, info);
  return image;
}

namespace {

// Has libpng append what it writes to `file`.
void WriteInto(png_structp png, ByteVector& file) {
  const auto append = [](png_structp self, png_bytep data, size_t size) {
    auto& bytes = *static_cast<ByteVector*>(png_get_io_ptr(self));
    bytes.insert(bytes.end(), data, data + size);
  };
  // The flush does nothing, as each write is appended at once.
  png_set_write_fn(png, &file, append, [](png_structp) {});
}

}  // namespace

ByteVector WriteWithLibpng(const Image& image, bool interlaced) {
  ByteVector file;
  Writer writer;
  auto& [png, info] = writer;
  WriteInto(png, file);

  // One component gives grey, 2 grey with alpha, 3 RGB and 4 RGB with alpha.
  const int colorType = (image.componentCount >= 3 ? PNG_COLOR_MASK_COLOR : 0) |
                        (image.componentCount % 2 == 0 ? PNG_COLOR_MASK_ALPHA : 0);
  png_set_IHDR(png, info, image.size.width, image.size.height, static_cast<int>(image.bitDepth),
               colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int passes = png_set_interlace_handling(png); passes > 0; --passes) {
    // libpng picks each pass's pixels out of the full row. No byte swap is set, so 16-bit samples
    // have to be held high byte first.
    for (uint32_t y = 0; y < image.size.height; ++y) png_write_row(png, image.Row(y));
  }
  png_write_end(png, info);
  return file;
}

ByteVector WriteWithLibpng(const PngPlan& plan,
                           const std::function<const uint8_t*(uint32_t y)>& row) {
  ByteVector file;
  Writer writer;
  auto& [png, info] = writer;
  WriteInto(png, file);
  png_set_benign_errors(png, 1);  // An index beyond the palette may be what the test is after.
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, plan.size.width, plan.size.height, plan.bitDepth, plan.colorType,
               plan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  std::vector<png_color> colors;
  // Takes whole triples only: 7 bytes make 2 entries, and the last byte is left out.
  for (size_t i = 0; i + 2 < plan.palette.size(); i += 3) {
    colors.push_back({plan.palette[i], plan.palette[i + 1], plan.palette[i + 2]});
  }
  if (!colors.empty()) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
  const uint16_t keySample = plan.key.value_or(0);
  png_color_16 key = {.red = keySample, .green = keySample, .blue = keySample, .gray = keySample};
  if (!plan.alphas.empty() || plan.key) {
    // Alphas belong to palette images and the key to grey or RGB. Without a key the pointer is
    // null, so the 0 put in its place is not used.
    png_set_tRNS(png, info, plan.alphas.empty() ? nullptr : plan.alphas.data(),
                 static_cast<int>(plan.alphas.size()), plan.key ? &key : nullptr);
  }
  png_write_info(png, info);
  for (int passes = png_set_interlace_handling(png); passes > 0; --passes) {
    // An interlaced plan asks for each row 7 times, so the callback must be able to give the whole
    // row again.
    for (uint32_t y = 0; y < plan.size.height; ++y) png_write_row(png, row(y));
  }
  png_write_end(png, info);
  return file;
}

std::vector<PngChunk> SplitPng(ByteSpan file) {
  std::vector<PngChunk> chunks;
  // A chunk is length, name, data and CRC. The signature and the CRCs are stepped over without
  // being compared, so a file with altered bytes can still be split.
  for (Take(file, kSignature.size()); !file.empty(); Take(file, sizeof(uint32_t))) {
    const ByteSpan length = Take(file, sizeof(uint32_t));
    const ByteSpan name = Take(file, sizeof(uint32_t));
    const ByteSpan data = Take(file, png_get_uint_32(length.data()));
    chunks.push_back({{name.begin(), name.end()}, {data.begin(), data.end()}});
  }
  return chunks;
}

ByteVector JoinPng(const std::vector<PngChunk>& chunks) {
  ByteVector file(kSignature.begin(), kSignature.end());
  for (const PngChunk& chunk : chunks) {
    AppendU32(file, chunk.data.size());
    // The CRC covers name and data but not the length, so the start is noted after the length. It
    // is an index because the inserts may move the bytes.
    const size_t start = file.size();
    file.insert(file.end(), chunk.name.begin(), chunk.name.end());
    file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    // Computed afresh, so a chunk whose data was changed gets a matching CRC.
    AppendU32(file, crc32_z(0, &file[start], file.size() - start));
  }
  return file;
}

}  // namespace QUOR::Test
