// Small files that claim huge images, and resizes of unusual shape, decoded to a small target under
// the default maximum dimensions. What they cost must follow their data and their target: the
// host's allocator is watched here, and a process of their own shows the resident memory and the
// processor's time.

#include <malloc.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "robustness/catalogue.h"
#include "support/avif_files.h"
#include "support/byte_builder.h"
#include "support/decoding.h"
#include "support/heif_files.h"
#include "support/jpeg_encoding.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

// Beyond the host's buffers.
constexpr size_t kMostBytes = size_t{64} << 20;
constexpr double kMostSeconds = 1;

struct Case {
  const char* name;
  std::function<ByteVector()> file;  // Empty for a resize of pixels in memory.
  QUORDimension target;
  std::vector<uint32_t> methods = {eQUORResamplingBicubic};
  uint32_t orientation = eQUOROrientationNone;
  bool noDecodeErrors = false;
  // For a resize through the RAW encoder: the source it is given.
  QUORDimension source = {};
  uint32_t components = 0;
  uint32_t gifCanvas = eQUORGifCanvasOff;
  // What a codec library must hold of the whole picture itself, which the bounds allow beside
  // their own.
  size_t codecPicture = 0;
  // Decodes the whole image, not to `target`: the host's buffer is then allowed beside the bounds.
  bool whole = false;
  // Of the processor, where a codec library takes more itself.
  double seconds = kMostSeconds;
  // A frame of an animation asked for by number, counted from 0, once the frames are counted.
  std::optional<uint32_t> frame;
};

std::ostream& operator<<(std::ostream& out, const Case& row) { return out << row.name; }

// A screen of 65535 x 65535 with one frame on it, whose data holds a single pixel.
ByteVector ScreenGif(uint16_t frameSide, bool interlaced) {
  ByteBuilder gif;
  gif.Text("GIF89a").LE(2, 65535).LE(2, 65535).Add(ByteVector{0x80, 0, 0});
  gif.Add(ByteVector{0, 0, 0, 255, 255, 255});
  gif.Add(ByteVector{','}).LE(2, 0).LE(2, 0).LE(2, frameSide).LE(2, frameSide);
  gif.Add(ByteVector{static_cast<uint8_t>(interlaced ? 0x40 : 0)});
  // Root bits 2: a clear code (4), index 1 and the end code (5), three bits each.
  gif.Add(ByteVector{2, 2, 0x4C, 0x01, 0, ';'});
  return gif.bytes;
}

ByteVector HugeScreenGif() { return ScreenGif(1, false); }

// 40000 x 40000, bottom up, of 8 bits a pixel.
ByteVector RunLengthBmp(const ByteVector& data) {
  const auto size = static_cast<uint32_t>(data.size());
  ByteBuilder bmp;
  bmp.Text("BM").LE(4, 14 + 40 + 1024 + size).LE(4, 0).LE(4, 14 + 40 + 1024);
  bmp.LE(4, 40).LE(4, 40000).LE(4, 40000).LE(2, 1).LE(2, 8).LE(4, 1).LE(4, size).LE(4, 0).LE(4, 0);
  bmp.LE(4, 256).LE(4, 0);
  for (uint32_t i = 0; i < 256; ++i) bmp.Add(ByteVector{static_cast<uint8_t>(i), 7, 9, 0});
  bmp.Add(data);
  return bmp.bytes;
}

// Its run-length data ends the bitmap at once.
ByteVector HugeRunLengthBmp() { return RunLengthBmp({0, 1}); }

// Two pixels on every 100th row, and the rows between jumped over.
ByteVector SparseRunLengthBmp() {
  ByteVector data;
  for (int i = 0; i < 400; ++i) data.insert(data.end(), {2, 5, 0, 2, 0, 100});
  data.insert(data.end(), {0, 1});
  return RunLengthBmp(data);
}

// 60000 x 60000 RGB, or RGBA in passes, whose compressed rows run out after 8 KB.
ByteVector HugePng(bool interlacedRgba = false) {
  constexpr uint32_t kSide = 60000;
  const size_t rowBytes = 1 + (interlacedRgba ? 4 : 3) * kSide;
  std::vector<PngChunk> chunks = SplitPng(WriteWithLibpng(Image::Blank({1, 1}, 3)));
  for (int i = 0; i < 8; ++i)
    chunks.front().data[i] = static_cast<uint8_t>(kSide >> (24 - i % 4 * 8));
  // The header's colour type and interlace method.
  constexpr size_t kColorType = 9;
  constexpr size_t kInterlace = 12;
  if (interlacedRgba) {
    chunks.front().data[kColorType] = PNG_COLOR_TYPE_RGB_ALPHA;
    chunks.front().data[kInterlace] = PNG_INTERLACE_ADAM7;
  }
  const ByteVector zeros(400 * rowBytes);
  uLongf size = compressBound(zeros.size());
  ByteVector data(size);
  compress2(data.data(), &size, zeros.data(), zeros.size(), 9);
  data.resize(std::min<size_t>(size, 8000));
  for (PngChunk& chunk : chunks) {
    if (chunk.name == "IDAT") chunk.data = data;
  }
  return JoinPng(chunks);
}

// A tiled Deflate page of 512 x 512, claiming 60000 x 60000.
ByteVector HugeTiledTiff() {
  Libtiff::Page page = {.image = Image::Blank({512, 512}, 1),
                        .photometric = PHOTOMETRIC_MINISBLACK,
                        .compression = COMPRESSION_ADOBE_DEFLATE,
                        .tile = {256, 256}};
  ByteVector file = Libtiff::Write(page);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, 60000);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGELENGTH, 60000);
  return file;
}

// The frame's sides are the first after its marker's length and precision.
ByteVector JpegClaiming(ByteVector file, uint16_t side) {
  for (size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      for (const size_t at : {i + 5, i + 7}) {
        file[at] = static_cast<uint8_t>(side >> 8);
        file[at + 1] = static_cast<uint8_t>(side);
      }
      break;
    }
  }
  return file;
}

ByteVector SmallJpeg(bool progressive, size_t length) {
  const Image image = NoiseImage({64, 64}, 3);
  Libjpeg::Pixels pixels = {64, 64, 3, image.bytes};
  ByteVector file = Libjpeg::Write(pixels, {.quality = 50, .progressive = progressive});
  file.resize(std::min(file.size(), length));
  return JpegClaiming(file, 60000);
}

// A little-endian TIFF page written by hand: `data` right after the header, then the directory.
// Every strip is the same `count` bytes at the start of `data`, and the fields of every strip
// are shorts, so that thousands of them take a few bytes each.
struct HandTiff {
  QUORDimension size;
  uint16_t samples = 3;
  uint16_t bits = 8;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t compression = COMPRESSION_NONE;
  uint32_t rowsPerStrip = 0;  // 0 for one strip.
  ByteVector data;
  std::vector<uint16_t> colorMap = {};
  uint16_t orientation = ORIENTATION_TOPLEFT;
  QUORDimension subsampling = {1, 1};  // Of YCbCr.
};

ByteVector Write(const HandTiff& page) {
  constexpr uint32_t kHeaderBytes = 8;
  const uint32_t rows = page.rowsPerStrip == 0 ? page.size.height : page.rowsPerStrip;
  const uint32_t strips = (page.size.height + rows - 1) / rows;
  struct Field {
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values;
  };
  std::vector<uint32_t> bits(page.samples, page.bits);
  std::vector<Field> fields = {
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {page.size.width}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {page.size.height}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, bits},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {page.compression}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {page.photometric}},
      {TIFFTAG_STRIPOFFSETS, TIFF_SHORT, std::vector<uint32_t>(strips, kHeaderBytes)},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {page.samples}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {rows}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_SHORT,
       std::vector<uint32_t>(strips, static_cast<uint32_t>(page.data.size()))},
  };
  if (!page.colorMap.empty()) {
    fields.push_back({TIFFTAG_COLORMAP, TIFF_SHORT, {page.colorMap.begin(), page.colorMap.end()}});
  }
  if (page.orientation != ORIENTATION_TOPLEFT) {
    fields.push_back({TIFFTAG_ORIENTATION, TIFF_SHORT, {page.orientation}});
  }
  if (page.photometric == PHOTOMETRIC_YCBCR) {
    fields.push_back(
        {TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, {page.subsampling.width, page.subsampling.height}});
  }
  // A directory lists its fields in the order of their tags.
  std::ranges::stable_sort(fields, {}, &Field::tag);
  ByteBuilder tiff;
  tiff.Text("II").LE(2, 42).LE(4, 0).Add(page.data);
  // Values that do not fit in an entry go before the directory.
  std::vector<uint32_t> placed;
  for (const Field& field : fields) {
    const size_t bytes = field.values.size() * (field.type == TIFF_SHORT ? 2 : 4);
    placed.push_back(static_cast<uint32_t>(tiff.bytes.size()));
    if (bytes <= 4) continue;
    for (const uint32_t value : field.values) tiff.LE(field.type == TIFF_SHORT ? 2 : 4, value);
  }
  const auto directory = static_cast<uint32_t>(tiff.bytes.size());
  tiff.LE(2, std::ssize(fields));
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    const int width = field.type == TIFF_SHORT ? 2 : 4;
    tiff.LE(2, field.tag).LE(2, field.type).LE(4, std::ssize(field.values));
    if (field.values.size() * width > 4) {
      tiff.LE(4, placed[i]);
    } else {
      for (const uint32_t value : field.values) tiff.LE(width, value);
      tiff.Zeros(4 - field.values.size() * width);
    }
  }
  tiff.LE(4, 0);
  for (int i = 0; i < 4; ++i) tiff.bytes[4 + i] = static_cast<uint8_t>(directory >> (8 * i));
  return tiff.bytes;
}

ByteVector Deflated(const ByteVector& samples) {
  uLongf size = compressBound(samples.size());
  ByteVector data(size);
  compress2(data.data(), &size, samples.data(), samples.size(), 9);
  data.resize(size);
  return data;
}

// The first strip of a page of `rows` blank rows that libtiff writes, as the data of a larger
// claim.
ByteVector LibtiffStrip(QUORDimension size, uint32_t components, uint16_t compression,
                        uint16_t photometric) {
  ByteVector file = Libtiff::Write({.image = Image::Blank(size, components),
                                    .photometric = photometric,
                                    .compression = compression,
                                    .rowsPerStrip = 0});
  const std::span<uint8_t> strip = Libtiff::StoredPiece(file, 0);
  return {strip.begin(), strip.end()};
}

// PackBits runs of 128 alike bytes: `rowBytes` of them in a row.
ByteVector PackedRow(uint32_t rowBytes) {
  ByteVector data;
  for (uint32_t i = 0; i < rowBytes; i += 128) data.insert(data.end(), {0x81, 0x40});
  return data;
}

// Noise of two bits a sample, which Deflate stores in a quarter of its bytes.
ByteVector FewValuedRow(uint32_t width) {
  ByteVector row = NoiseImage({width, 1}, 1).bytes;
  for (uint8_t& sample : row) sample &= 3;
  return row;
}

// Every row a strip of its own, all stored in the same bytes.
ByteVector SharedRows(QUORDimension size, uint16_t compression, ByteVector row,
                      uint16_t orientation = ORIENTATION_TOPLEFT) {
  return Write({.size = size,
                .samples = 1,
                .photometric = PHOTOMETRIC_MINISBLACK,
                .compression = compression,
                .rowsPerStrip = 1,
                .data = std::move(row),
                .orientation = orientation});
}

// YCbCr of 2 x 2 sampling blocks, whose strips of 8192 rows are all the same 200 KB of zeros,
// claiming 60000 x 60000. libtiff decodes such strips only whole.
ByteVector HugeSubsampledStrips() {
  return Write({.size = {60000, 60000},
                .photometric = PHOTOMETRIC_YCBCR,
                .compression = COMPRESSION_ADOBE_DEFLATE,
                .rowsPerStrip = 8192,
                .data = Deflated(ByteVector(200000)),
                .subsampling = {2, 2}});
}

// Deflate strips of two rows of 30000 pixels of 17000 grey samples each, whose data holds 4 KB.
// The conversion to RGBA delivers one sample of each pixel: 120 KB a row of the 510 MB stored.
ByteVector ManySampledRows() {
  return Write({.size = {30000, 2},
                .samples = 17000,
                .photometric = PHOTOMETRIC_MINISBLACK,
                .compression = COMPRESSION_ADOBE_DEFLATE,
                .data = Deflated(ByteVector(4096))});
}

// A tiled LZW page of RGB, 512 x 512 in the file, claiming 60000 x 60000.
ByteVector HugeLzwTiles() {
  Libtiff::Page page = {
      .image = Image::Blank({512, 512}, 3), .compression = COMPRESSION_LZW, .tile = {256, 256}};
  ByteVector file = Libtiff::Write(page);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, 60000);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGELENGTH, 60000);
  return file;
}

// RGB in separate planes, one strip each of LZW that holds 8 rows, claiming 20000 rows.
ByteVector HugeSeparateLzw() {
  Libtiff::Page page = {.image = Image::Blank({20000, 8}, 3),
                        .compression = COMPRESSION_LZW,
                        .rowsPerStrip = 0,
                        .separatePlanes = true};
  ByteVector file = Libtiff::Write(page);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGELENGTH, 20000);
  return file;
}

constexpr QUORDimension kTiffClaim = {20000, 20000};

// One tile of `image` blank pixels, whose fields then claim a page of `claim` in a single tile:
// its few bytes of data fill the first rows of the tile at most.
ByteVector HugeTile(const Image& image, uint16_t photometric, uint16_t compression,
                    QUORDimension claim) {
  ByteVector file = Libtiff::Write(
      {.image = image, .photometric = photometric, .compression = compression, .tile = image.size});
  Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, claim.width);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGELENGTH, claim.height);
  Libtiff::OverwriteField(file, TIFFTAG_TILEWIDTH, claim.width);
  Libtiff::OverwriteField(file, TIFFTAG_TILELENGTH, claim.height);
  return file;
}

// RGB through libtiff's conversion to RGBA, and 16-bit grey through its own samples.
ByteVector HugeLzwTile(QUORDimension claim) {
  return HugeTile(Image::Blank({16, 16}, 3), PHOTOMETRIC_RGB, COMPRESSION_LZW, claim);
}
ByteVector HugePackBitsTile(QUORDimension claim) {
  return HugeTile(Image::Blank({16, 16}, 1, 16), PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS,
                  claim);
}
ByteVector HugeDeflateTile(QUORDimension claim) {
  return HugeTile(Image::Blank({16, 16}, 3), PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, claim);
}

// A tile may claim a quarter of the page's area beside it; a whole decode is held to the host's
// buffer, so its page is smaller.
constexpr QUORDimension kHugeTile = {32768, 32768};
constexpr QUORDimension kWholeTile = {6000, 6000};

// One strip of 60000 x 60000 RGB whose LZW data holds its first row.
ByteVector MostlyMissingStrip() {
  return Write({.size = {60000, 60000},
                .compression = COMPRESSION_LZW,
                .data = LibtiffStrip({60000, 1}, 3, COMPRESSION_LZW, PHOTOMETRIC_RGB)});
}

// 23000 x 23000 of one bit a pixel, all 0: libpng packs its 66 MB in under 64 KB.
ByteVector BlankInterlacedPng(int colorType) {
  constexpr QUORDimension kSize = {23000, 23000};
  const ByteVector row(kSize.width / 8 + 1);
  return WriteWithLibpng(
      {.size = kSize,
       .colorType = colorType,
       .bitDepth = 1,
       .interlaced = true,
       .palette =
           colorType == PNG_COLOR_TYPE_PALETTE ? ByteVector{0, 0, 0, 255, 255, 255} : ByteVector{}},
      [&](uint32_t) { return row.data(); });
}

// 4000 x 4000 of several samples a pixel, all 0: passes of 16 to 32 MB at the file's depth, which
// libpng packs in a few hundred KB. The RGB key makes every pixel transparent, so rows widen.
ByteVector BlankInterlacedPng(int colorType, int bitDepth, uint32_t samples) {
  constexpr QUORDimension kSize = {4000, 4000};
  const ByteVector row(size_t{kSize.width} * samples * bitDepth / 8);
  return WriteWithLibpng(
      {.size = kSize,
       .colorType = colorType,
       .bitDepth = bitDepth,
       .interlaced = true,
       .key = colorType == PNG_COLOR_TYPE_RGB ? std::optional<uint16_t>(0) : std::nullopt},
      [&](uint32_t) { return row.data(); });
}

// A progressive grey frame claiming 60000 x 60000, whose first scan has no data at all and whose
// second, an AC scan, is nothing but runs of 32767 blocks that end their band: 4.9 KB that reach
// every block.
ByteVector ProgressiveJpegWithAnEmptyFirstScan() {
  constexpr uint32_t kSide = 60000;
  constexpr uint32_t kBlocks = (kSide / 8) * (kSide / 8);
  constexpr uint32_t kLongestRun = 32767;
  ByteBuilder jpeg;
  jpeg.Add(ByteVector{0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0}).Add(ByteVector(64, 1));
  jpeg.Add(ByteVector{0xFF, 0xC2, 0, 11, 8}).BE(2, kSide).BE(2, kSide);
  jpeg.Add(ByteVector{1, 1, 0x11, 0});
  // Each table has a single code, 0, of one bit: a DC difference of 0, and a run of the longest.
  const auto table = [&](uint8_t classAndId, uint8_t symbol) {
    jpeg.Add(ByteVector{0xFF, 0xC4, 0, 20, classAndId, 1}).Zeros(15).Add(ByteVector{symbol});
  };
  const auto scan = [&](uint8_t ss, uint8_t se) {
    jpeg.Add(ByteVector{0xFF, 0xDA, 0, 8, 1, 1, 0, ss, se, 0});
  };
  table(0x00, 0x00);
  scan(0, 0);
  table(0x10, 0xE0);
  scan(1, 63);
  // The code and 14 ones: 2^14 + 16383 blocks.
  uint32_t bits = 0;
  uint32_t count = 0;
  const auto put = [&](uint32_t value, uint32_t length) {
    bits = bits << length | value;
    for (count += length; count >= 8; count -= 8) {
      const auto byte = static_cast<uint8_t>(bits >> (count - 8));
      jpeg.Add(ByteVector{byte});
      if (byte == 0xFF) jpeg.Add(ByteVector{0});
    }
  };
  for (uint32_t blocks = 0; blocks < kBlocks; blocks += kLongestRun) put(0x3FFF, 15);
  if (count > 0) put((1U << (8 - count)) - 1, 8 - count);
  jpeg.Add(ByteVector{0xFF, 0xD9});
  return jpeg.bytes;
}

// The same frame without its first scan: no DC scan comes before the runs of empty bands.
ByteVector ProgressiveJpegOfAnAcScanAlone() {
  ByteVector jpeg = ProgressiveJpegWithAnEmptyFirstScan();
  const auto scan = std::ranges::search(jpeg, ByteVector{0xFF, 0xDA}).begin();
  jpeg.erase(scan, scan + 10);
  return jpeg;
}

// A screen of `side` x `side` with `frameCount` frames of 1 x 1 along its diagonal, `step` apart.
ByteVector DiagonalGif(uint16_t side, uint32_t frameCount, uint16_t step) {
  ByteBuilder gif;
  gif.Text("GIF89a").LE(2, side).LE(2, side).Add(ByteVector{0x80, 0, 0});
  gif.Add(ByteVector{0, 0, 0, 255, 255, 255});
  for (uint32_t i = 0; i < frameCount; ++i) {
    gif.Add(ByteVector{','}).LE(2, i * step).LE(2, i * step).LE(2, 1).LE(2, 1).Add(ByteVector{0});
    // Root bits 2: a clear code (4), index 1 and the end code (5), three bits each.
    gif.Add(ByteVector{2, 2, 0x4C, 0x01, 0});
  }
  gif.Add(ByteVector{';'});
  return gif.bytes;
}

ByteVector LongDiagonalGif() { return DiagonalGif(16000, 200, 80); }
ByteVector DenseDiagonalGif() { return DiagonalGif(4000, 1999, 2); }

constexpr uint32_t kWebPSide = 16383;

// A lossless WebP of one colour, whose pixels take no bits at all, whatever its size claims: the
// 14-bit sides less one follow the signature byte of the bitstream.
ByteVector OneColourWebP() {
  ByteVector file = MakeWebP(Image::Blank({16, 16}, 3), /*lossless=*/true);
  constexpr size_t kSides = 21;
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i) bits |= uint32_t{file[kSides + i]} << (8 * i);
  bits = (bits & ~0xFFFFFFFu) | (kWebPSide - 1) | (kWebPSide - 1) << 14;
  for (size_t i = 0; i < 4; ++i) file[kSides + i] = static_cast<uint8_t>(bits >> (8 * i));
  return file;
}

// A lossy WebP cut to 64 bytes, with sides claiming 16383 x 16383: they follow the frame tag and
// the start code of the bitstream, 14 bits each and 2 of scale.
ByteVector DamagedLossyWebP() {
  ByteVector file = MakeWebP(NoiseImage({64, 64}, 3), /*lossless=*/false);
  constexpr size_t kSize = 64;
  constexpr size_t kRiffHeader = 8;
  constexpr size_t kChunkSize = 16;
  constexpr size_t kSides = 26;
  file.resize(kSize);
  for (size_t i = 0; i < 4; ++i) {
    file[4 + i] = static_cast<uint8_t>((kSize - kRiffHeader) >> (8 * i));
    file[kChunkSize + i] = static_cast<uint8_t>((kSize - kChunkSize - 4) >> (8 * i));
  }
  // The first partition, whose length the frame tag gives above its five bits of flags, ends with
  // the cut: what follows it is missing.
  constexpr size_t kFrameTag = 20;
  constexpr uint32_t kFirstPartition = kSize - kFrameTag - 10;
  file[kFrameTag] = static_cast<uint8_t>((file[kFrameTag] & 0x1F) | kFirstPartition << 5);
  file[kFrameTag + 1] = static_cast<uint8_t>(kFirstPartition >> 3);
  file[kFrameTag + 2] = static_cast<uint8_t>(kFirstPartition >> 11);
  for (const size_t at : {kSides, kSides + 2}) {
    file[at] = static_cast<uint8_t>(kWebPSide);
    file[at + 1] = static_cast<uint8_t>(kWebPSide >> 8);
  }
  return file;
}

// 1298 frames of 1 x 1 along the diagonal of a canvas of 16383 x 16383.
ByteVector SparseWebPAnimation() {
  constexpr uint32_t kFrames = 1298;
  std::vector<WebPTestFrame> frames(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const uint32_t at = i * ((kWebPSide - 1) / 2) / (kFrames - 1) * 2;
    frames[i] = {.image = Image::Blank({1, 1}, 4), .origin = {at, at}, .blends = true};
    frames[i].image.bytes = {static_cast<uint8_t>(i), 200, 100, 255};
  }
  return MakeWebPAnimation({kWebPSide, kWebPSide}, frames);
}

// A JPEG TIFF of grey, 4096 x 256 in the file, whose page and frames claim 60000 rows: one strip
// 60000 wide, or a row of tiles 256 wide. Its data holds the first rows at most.
ByteVector TallJpegTiff(bool tiled) {
  const QUORDimension stored = {4096, 256};
  ByteVector file = Libtiff::Write({.image = Image::Blank(stored, 1),
                                    .photometric = PHOTOMETRIC_MINISBLACK,
                                    .compression = COMPRESSION_JPEG,
                                    .tile = tiled ? QUORDimension{256, 256} : QUORDimension{},
                                    .rowsPerStrip = stored.height});
  const QUORDimension claim = {tiled ? stored.width : 60000, 60000};
  Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, claim.width);
  Libtiff::OverwriteField(file, TIFFTAG_IMAGELENGTH, claim.height);
  Libtiff::OverwriteField(file, tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, claim.height);
  // A grey baseline frame's header: its length, 11, the precision, then height and width.
  const uint16_t frameWidth = tiled ? 256 : 60000;
  for (size_t i = 0; i + 9 < file.size(); ++i) {
    if (file[i] != 0xFF || file[i + 1] != 0xC0 || file[i + 2] != 0 || file[i + 3] != 11) continue;
    for (const auto& [at, side] :
         {std::pair{i + 5, uint16_t{60000}}, std::pair{i + 7, frameWidth}}) {
      file[at] = static_cast<uint8_t>(side >> 8);
      file[at + 1] = static_cast<uint8_t>(side);
    }
  }
  return file;
}

const Case kCases[] = {
    {"GIF with a screen of 65535 x 65535", HugeScreenGif, {17, 9}},
    {"GIF, turned",
     HugeScreenGif,
     {9, 17},
     {eQUORResamplingBicubic},
     eQUOROrientationRotateClockwise},
    {"run-length BMP of 40000 x 40000", HugeRunLengthBmp, {10, 10}},
    {"run-length BMP of 40000 x 40000 with a row every 100",
     SparseRunLengthBmp,
     {10, 10},
     {eQUORResamplingBicubic, eQUORResamplingLanczos}},
    {.name = "GIF on a canvas of 65535 x 65535",
     .file = HugeScreenGif,
     .target = {17, 9},
     .gifCanvas = eQUORGifCanvasWithAlpha},
    {"GIF with an interlaced frame of 65535 x 65535",
     [] { return ScreenGif(65535, true); },
     {17, 9}},
    {"BMP, turned",
     HugeRunLengthBmp,
     {10, 10},
     {eQUORResamplingLanczos},
     eQUOROrientationTranspose},
    // The columns are filtered first, as exact results require, so the 8 rows become 2000 before
    // they are narrowed: 1.3 G samples of the columns that carry any weight.
    {"PNG of 299000 x 8",
     [] {
       return WriteWithLibpng(Image::Blank({299000, 8}, 4));
     },
     {8, 2000},
     {eQUORResamplingBicubicAutomatic, eQUORResamplingCubicParallel}},
    {"PNG of 8 x 299000",
     [] {
       return WriteWithLibpng(Image::Blank({8, 299000}, 4));
     },
     {2000, 8},
     {eQUORResamplingBicubicAutomatic},
     eQUOROrientationTranspose},
    {"PNG claiming 60000 x 60000", [] { return HugePng(); }, {100, 100}},
    {"interlaced RGBA PNG claiming 60000 x 60000", [] { return HugePng(true); }, {100, 100}},
    {.name = "interlaced 1-bit palette PNG of 23000 x 23000",
     .file = [] { return BlankInterlacedPng(PNG_COLOR_TYPE_PALETTE); },
     .target = {100, 100},
     .whole = true,
     // A whole decode is held to memory; this one's time is libpng's own taking apart of the
     // passes.
     .seconds = 3},
    // Its rows, all alike once widened, reach the resampler as runs.
    {.name = "interlaced 1-bit grey PNG of 23000 x 23000",
     .file = [] { return BlankInterlacedPng(PNG_COLOR_TYPE_GRAY); },
     .target = {100, 100},
     .methods = {eQUORResamplingBicubic, eQUORResamplingBicubicAutomatic}},
    {"interlaced 8-bit RGBA PNG of 4000 x 4000",
     [] { return BlankInterlacedPng(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4); },
     {100, 100}},
    {.name = "interlaced 8-bit RGBA PNG of 4000 x 4000, whole",
     .file = [] { return BlankInterlacedPng(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4); },
     .target = {100, 100},
     .whole = true},
    {"interlaced 8-bit RGB PNG with a key of 4000 x 4000",
     [] { return BlankInterlacedPng(PNG_COLOR_TYPE_RGB, 8, 3); },
     {100, 100}},
    {.name = "interlaced 8-bit RGB PNG with a key of 4000 x 4000, whole",
     .file = [] { return BlankInterlacedPng(PNG_COLOR_TYPE_RGB, 8, 3); },
     .target = {100, 100},
     .whole = true},
    {"interlaced 16-bit grey and alpha PNG of 4000 x 4000",
     [] { return BlankInterlacedPng(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2); },
     {100, 100}},
    {.name = "interlaced 16-bit grey and alpha PNG of 4000 x 4000, whole",
     .file = [] { return BlankInterlacedPng(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2); },
     .target = {100, 100},
     .whole = true},
    {"tiled Deflate TIFF claiming 60000 x 60000", HugeTiledTiff, {100, 100}},
    {"JPEG TIFF of one strip claiming 60000 x 60000",
     [] { return TallJpegTiff(false); },
     {100, 100}},
    {.name = "JPEG TIFF of one strip claiming 60000 x 60000, without decode errors",
     .file = [] { return TallJpegTiff(false); },
     .target = {100, 100},
     .noDecodeErrors = true},
    {"JPEG TIFF of tiles claiming 256 x 60000", [] { return TallJpegTiff(true); }, {100, 100}},
    {.name = "JPEG TIFF of tiles claiming 256 x 60000, without decode errors",
     .file = [] { return TallJpegTiff(true); },
     .target = {100, 100},
     .noDecodeErrors = true},
    {"uncompressed RGB TIFF of one strip of 64 bytes, claiming 20000 x 20000",
     [] { return Write({.size = kTiffClaim, .data = ByteVector(64, 7)}); },
     {100, 100}},
    {"uncompressed grey TIFF of one strip of 64 bytes, claiming 20000 x 20000",
     [] {
       return Write({.size = kTiffClaim,
                     .samples = 1,
                     .photometric = PHOTOMETRIC_MINISBLACK,
                     .data = ByteVector(64, 7)});
     },
     {100, 100}},
    {"LZW grey TIFF of one row, claiming 20000 x 20000",
     [] {
       return Write({.size = kTiffClaim,
                     .samples = 1,
                     .photometric = PHOTOMETRIC_MINISBLACK,
                     .compression = COMPRESSION_LZW,
                     .data = LibtiffStrip({20000, 1}, 1, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK)});
     },
     {100, 100}},
    // Each byte of white rows is eight of them.
    {"Group 4 TIFF of 64 bytes, claiming 20000 x 20000",
     [] {
       return Write({.size = kTiffClaim,
                     .samples = 1,
                     .bits = 1,
                     .photometric = PHOTOMETRIC_MINISWHITE,
                     .compression = COMPRESSION_CCITTFAX4,
                     .data = ByteVector(64, 0xFF)});
     },
     {100, 100}},
    {"7000 uncompressed strips of 64 bytes, 60000 x 7000",
     [] {
       return Write({.size = {60000, 7000}, .rowsPerStrip = 1, .data = ByteVector(64, 7)});
     },
     {100, 100}},
    {"PackBits, 7000 strips at the same bytes, 64000 x 7000",
     [] {
       return SharedRows({64000, 7000}, COMPRESSION_PACKBITS, PackedRow(64000));
     },
     {100, 100}},
    {"Deflate, 7000 strips at the same bytes, 60000 x 7000",
     [] {
       return SharedRows({60000, 7000}, COMPRESSION_ADOBE_DEFLATE, Deflated(FewValuedRow(60000)));
     },
     {100, 100}},
    // libtiff drops a colour map that has too few entries for its samples.
    {.name = "16-bit palette TIFF with a broken colour map, 20000 x 20000",
     .file =
         [] {
           return Write({.size = kTiffClaim,
                         .samples = 1,
                         .bits = 16,
                         .photometric = PHOTOMETRIC_PALETTE,
                         .data = ByteVector(64, 7),
                         .colorMap = std::vector<uint16_t>(3 * 256, 0x8000)});
         },
     .target = {100, 100},
     .whole = true,
     // A whole decode is held to memory; this one's time is writing the host's 1.2 GB.
     .seconds = 3},
    {"Deflate TIFF of RowsPerStrip 8192, claiming 60000 x 60000",
     [] {
       return Write({.size = {60000, 60000},
                     .compression = COMPRESSION_ADOBE_DEFLATE,
                     .rowsPerStrip = 8192,
                     .data = Deflated(ByteVector(200000))});
     },
     {100, 100}},
    {"tiled LZW TIFF claiming 60000 x 60000", HugeLzwTiles, {100, 100}},
    {"Deflate TIFF of 17000 samples a pixel, 30000 x 2", ManySampledRows, {100, 100}},
    {.name = "Deflate TIFF of 17000 samples a pixel, 30000 x 2, whole",
     .file = ManySampledRows,
     .target = {30000, 2},
     .whole = true},
    {"subsampled YCbCr TIFF of RowsPerStrip 8192, claiming 60000 x 60000",
     HugeSubsampledStrips,
     {100, 100}},
    {.name = "subsampled YCbCr TIFF of RowsPerStrip 8192, claiming 60000 x 60000, without decode "
             "errors",
     .file = HugeSubsampledStrips,
     .target = {100, 100},
     .noDecodeErrors = true},
    {"PackBits, 7000 strips at the same bytes, 64000 x 7000, upside down",
     [] {
       return SharedRows({64000, 7000}, COMPRESSION_PACKBITS, PackedRow(64000),
                         ORIENTATION_BOTLEFT);
     },
     {100, 100}},
    {"LZW TIFF in separate planes claiming 20000 x 20000", HugeSeparateLzw, {100, 100}},
    {.name = "LZW RGB TIFF of one small tile claiming a tile of 32768 x 32768",
     .file = [] { return HugeLzwTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = false},
    {.name = "LZW RGB TIFF of one small tile claiming a tile of 6000 x 6000, whole",
     .file = [] { return HugeLzwTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = false,
     .whole = true},
    {.name =
         "LZW RGB TIFF of one small tile claiming a tile of 32768 x 32768, without decode errors",
     .file = [] { return HugeLzwTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = true},
    {.name = "LZW RGB TIFF of one small tile claiming a tile of 6000 x 6000, whole, without decode "
             "errors",
     .file = [] { return HugeLzwTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = true,
     .whole = true},
    {.name = "PackBits 16-bit grey TIFF of one small tile claiming a tile of 32768 x 32768",
     .file = [] { return HugePackBitsTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = false},
    {.name = "PackBits 16-bit grey TIFF of one small tile claiming a tile of 6000 x 6000, whole",
     .file = [] { return HugePackBitsTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = false,
     .whole = true},
    {.name = "PackBits 16-bit grey TIFF of one small tile claiming a tile of 32768 x 32768, "
             "without decode errors",
     .file = [] { return HugePackBitsTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = true},
    {.name = "PackBits 16-bit grey TIFF of one small tile claiming a tile of 6000 x 6000, whole, "
             "without decode errors",
     .file = [] { return HugePackBitsTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = true,
     .whole = true},
    {.name = "Deflate RGB TIFF of one small tile claiming a tile of 32768 x 32768",
     .file = [] { return HugeDeflateTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = false},
    {.name = "Deflate RGB TIFF of one small tile claiming a tile of 6000 x 6000, whole",
     .file = [] { return HugeDeflateTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = false,
     .whole = true},
    {.name = "Deflate RGB TIFF of one small tile claiming a tile of 32768 x 32768, without decode "
             "errors",
     .file = [] { return HugeDeflateTile(kHugeTile); },
     .target = {100, 100},
     .noDecodeErrors = true},
    {.name = "Deflate RGB TIFF of one small tile claiming a tile of 6000 x 6000, whole, without "
             "decode errors",
     .file = [] { return HugeDeflateTile(kWholeTile); },
     .target = {100, 100},
     .noDecodeErrors = true,
     .whole = true},
    {.name = "LZW TIFF of one strip claiming 60000 x 60000 whose data holds a row, without decode "
             "errors",
     .file = MostlyMissingStrip,
     .target = {100, 100},
     .noDecodeErrors = true},
    {"progressive JPEG claiming 60000 x 60000", [] { return SmallJpeg(true, 299); }, {100, 100}},
    {"progressive JPEG whose first scan is empty", ProgressiveJpegWithAnEmptyFirstScan, {100, 100}},
    {"progressive JPEG whose first scan is empty, without decode errors",
     ProgressiveJpegWithAnEmptyFirstScan,
     {100, 100},
     {eQUORResamplingBicubic},
     eQUOROrientationNone,
     true},
    {"progressive JPEG of an AC scan alone", ProgressiveJpegOfAnAcScanAlone, {100, 100}},
    {"progressive JPEG of an AC scan alone, without decode errors",
     ProgressiveJpegOfAnAcScanAlone,
     {100, 100},
     {eQUORResamplingBicubic},
     eQUOROrientationNone,
     true},
    {"baseline JPEG claiming 60000 x 60000, without decode errors",
     [] { return SmallJpeg(false, 959); },
     {100, 100},
     {eQUORResamplingBicubic},
     eQUOROrientationNone,
     true},
    {"RAW of 200000 x 10",
     {},
     {10, 1000},
     {eQUORResamplingBicubicAutomatic, eQUORResamplingLanczosParallel},
     eQUOROrientationNone,
     false,
     {200000, 10},
     4},
    {"RAW of 100000 x 2, preserving details",
     {},
     {1, 300},
     {eQUORResamplingPreserveDetails},
     eQUOROrientationNone,
     false,
     {100000, 2},
     1},
    // Flat pictures, which cost their codec the whole picture and take a few hundred bytes.
    {.name = "WebP lossless of 4000 x 4000",
     .file =
         [] {
           return MakeWebP(Image::Blank({4000, 4000}, 4), /*lossless=*/true);
         },
     .target = {10, 10},
     .codecPicture = size_t{4000} * 4000 * 4},
    {.name = "AVIF of 1024 x 1024",
     .file =
         [] {
           return MakeAVIF(Image::Blank({1024, 1024}, 3));
         },
     .target = {10, 10},
     // Its planes and their conversion to RGBA.
     .codecPicture = size_t{1024} * 1024 * (3 + 4)},
    // Delivered as coded: libavif would hold the picture stretched to the claim, 805 MB.
    {.name = "AVIF claiming 16384 x 16384 over a picture of 64 x 64",
     .file =
         [] {
           return ClaimAVIFSize(MakeAVIF(NoiseImage({64, 64}, 3)), {16384, 16384});
         },
     .target = {100, 100}},
    {.name = "HEIF of 1024 x 1024",
     .file =
         [] {
           return MakeHEIF(Image::Blank({1024, 1024}, 3));
         },
     .target = {10, 10},
     .codecPicture = size_t{1024} * 1024 * (3 + 4)},
    // Frames that paint a pixel each, strewn over a large screen, cost what they paint.
    {.name = "GIF of 16000 x 16000 with 200 frames along the diagonal, the last whole",
     .file = LongDiagonalGif,
     .target = {100, 100},
     .whole = true,
     .frame = 199},
    {.name = "GIF of 16000 x 16000 with 200 frames along the diagonal, the last resized",
     .file = LongDiagonalGif,
     .target = {100, 100},
     .methods = {eQUORResamplingBicubicAutomatic},
     .frame = 199},
    {.name = "GIF of 4000 x 4000 with 1999 frames along the diagonal, the last whole",
     .file = DenseDiagonalGif,
     .target = {100, 100},
     .whole = true,
     .frame = 1998},
    {.name = "GIF of 4000 x 4000 with 1999 frames along the diagonal, the last resized",
     .file = DenseDiagonalGif,
     .target = {100, 100},
     .methods = {eQUORResamplingBicubicAutomatic},
     .frame = 1998},
    // libwebp writes a still whole into a picture of its own, which for this file its decoder fills
    // in one call: beside it, its pixels packed eight to the word, 2048 words a row. It takes about
    // a second for that alone and the pages it touches; its rows then reach the resampler as one
    // run of alike rows, which costs a compare of each.
    {.name = "WebP lossless of one colour at 16383 x 16383",
     .file = OneColourWebP,
     .target = {100, 100},
     .methods = {eQUORResamplingBicubicAutomatic},
     .codecPicture = size_t{kWebPSide} * kWebPSide * 3 + size_t{2048} * kWebPSide * 4,
     .seconds = 2.5},
    {.name = "damaged lossy WebP claiming 16383 x 16383",
     .file = DamagedLossyWebP,
     .target = {100, 100},
     .methods = {eQUORResamplingBicubicAutomatic}},
    {.name = "animated WebP of 16383 x 16383 with 1298 frames along the diagonal",
     .file = SparseWebPAnimation,
     .target = {100, 100},
     .methods = {eQUORResamplingBicubicAutomatic},
     .frame = 1297},
};

// The host's buffer is exactly as large as the decoder describes it, and comes from the test's own
// heap, not from the library's allocator. Answers its size.
size_t Resize(const Case& row, uint32_t method, ByteSpan file) {
  size_t hostBytes = 0;
  if (file.empty()) {
    const Image image = Image::Blank(row.source, row.components);
    EncodeRaw(image, {.method = method, .size = row.target});
    return hostBytes;
  }
  CodeOf([&] {
    const Decoding decoding(file, [&](DecodeOptions* options) {
      if (!row.whole) Check(QUORDecodeOptionsSetImageResampling(options, method, row.target));
      Check(QUORDecodeOptionsSetImageOrientation(options, row.orientation));
      Check(QUORDecodeOptionsSetNoDecodeErrors(options, row.noDecodeErrors));
      Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatGIF, eQUORGifOptionCanvasMode,
                                         row.gifCanvas));
    });
    // A GIF is asked for its frames before one of them.
    if (row.frame && file[0] == 'G') decoding.Integer(eQUORFormatGIF, eQUORGifValueFrameCount);
    Image target = decoding.Allocate();
    hostBytes = target.bytes.size();
    void* pixels = target.bytes.data();
    Check(
        QUORDecoderFillPixelPartBuffers(decoding, &pixels, 1, row.frame.value_or(eQUORWholeImage)));
  });
  return hostBytes;
}

// What one resize cost in a process that did nothing else since it made the file.
struct ProcessCost {
  size_t heldBytes = 0;      // From the host's allocator, at the most.
  size_t residentBytes = 0;  // The peak of the resident memory, beyond what it was before and
                             // beyond the host's buffer.
  double seconds = 0;        // Of the processor, on all threads.
};

// What tells a process of this program that it is to run one resize, and where to report.
constexpr char kChildMethod[] = "QUOR_CLAIMED_SIZE_METHOD";
constexpr char kChildReport[] = "QUOR_CLAIMED_SIZE_REPORT";

size_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) << 10;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

using ClaimedSize = testing::TestWithParam<Case>;
INSTANTIATE_TEST_SUITE_P(Cases, ClaimedSize, testing::ValuesIn(kCases));

// The most bytes held from the host's allocator while resizing, and the host's buffer.
std::pair<size_t, size_t> HeldWhileResizing(const Case& row, uint32_t method, ByteSpan file) {
  const AllocationWatch watch;
  const size_t hostBytes = Resize(row, method, file);
  return {watch.PeakBytes(), hostBytes};
}

// Runs in the process of its own: the file is made, and the resize alone is measured.
[[noreturn]] void ResizeAndReport(const Case& row, uint32_t method, ByteSpan file,
                                  const char* report) {
  // Making the file may take more than the resize, as an encoder of a whole picture does: its
  // memory goes back to the system, and the peak starts again from here.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const size_t resident = StatusBytes("VmRSS");
  const double start = ProcessSeconds();
  const auto [heldBytes, hostBytes] = HeldWhileResizing(row, method, file);
  ProcessCost cost = {.heldBytes = heldBytes, .seconds = ProcessSeconds() - start};
  const size_t peak = StatusBytes("VmHWM") - resident;
  cost.residentBytes = peak - std::min(peak, hostBytes);
  std::ofstream(report) << cost.heldBytes << ' ' << cost.residentBytes << ' ' << cost.seconds;
  std::_Exit(EXIT_SUCCESS);
}

// The current test again in a fresh process, which makes the file and resizes it with `method`. A
// fork would inherit a pool whose workers it does not have. The child reports in a file, since the
// peak that the system keeps for it counts the parent's memory, which it shares until it starts.
ProcessCost CostInProcess(uint32_t method) {
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
  std::string report = testing::TempDir() + "claimed_size_XXXXXX";
  close(mkstemp(report.data()));
  const std::string settings[] = {std::string(kChildMethod) + "=" + std::to_string(method),
                                  std::string(kChildReport) + "=" + report};
  char* const arguments[] = {const_cast<char*>("child"), const_cast<char*>(filter.c_str()),
                             nullptr};
  char* const environment[] = {const_cast<char*>(settings[0].c_str()),
                               const_cast<char*>(settings[1].c_str()), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environment), 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS);
  ProcessCost cost;
  std::ifstream(report) >> cost.heldBytes >> cost.residentBytes >> cost.seconds;
  std::remove(report.c_str());
  EXPECT_NE(cost.seconds, 0) << "the child reported nothing";
  return cost;
}

TEST_P(ClaimedSize, CostsWhatItsDataAndTargetCover) {
  const Case& row = GetParam();
  const ByteVector file = row.file ? row.file() : ByteVector();
  if (const char* method = std::getenv(kChildMethod)) {
    ResizeAndReport(row, static_cast<uint32_t>(std::atoi(method)), file, std::getenv(kChildReport));
  }

  EXPECT_LT(file.size(), 64u << 10);
  const size_t mostBytes = kMostBytes + row.codecPicture;
  if (kSanitized) {
    // Under the sanitizers only the host's allocator is watched, and only where the work is short.
    const QUORDimension claim = file.empty() ? row.source : Decoding(file).Size();
    if (uint64_t{claim.width} * claim.height > 100'000'000) {
      GTEST_SKIP() << "too long to sanitize";
    }
    for (const uint32_t method : row.methods) {
      EXPECT_LE(HeldWhileResizing(row, method, file).first, mostBytes) << "method " << method;
    }
    return;
  }
  for (const uint32_t method : row.methods) {
    SCOPED_TRACE(testing::Message() << "method " << method);
    const ProcessCost cost = CostInProcess(method);
    // The figures of each row, for the record of what the bounds leave.
    constexpr double kMegabyte = 1 << 20;
    std::printf("[ figures  ] %s, method %u: %.0f MB held, %.0f MB resident, %.2f s\n", row.name,
                method, static_cast<double>(cost.heldBytes) / kMegabyte,
                static_cast<double>(cost.residentBytes) / kMegabyte, cost.seconds);
    EXPECT_LE(cost.heldBytes, mostBytes);
    EXPECT_LE(cost.residentBytes, mostBytes);
    EXPECT_LT(cost.seconds, row.seconds);
  }
}

}  // namespace
}  // namespace QUOR::Test
