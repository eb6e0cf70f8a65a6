/*
 * Writes and reads TIFF files through libtiff, entirely in memory. Writing sets a page's fields,
 * cuts its image into strips or tiles and ends the directory; reading takes the fields back and
 * joins the pieces again. Both directions share ForEachPiece, which numbers the pieces, and
 * ForEachRun, which maps a piece's bytes to the image's. A File owns the libtiff handle and
 * gathers libtiff's messages, which Check turns into exceptions. The last functions work on the
 * raw bytes of a finished file.
 */
#include "support/libtiff_judge.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace QUOR::Test::Libtiff {
namespace {

// A handle over a stream in memory.
class File {
 public:
  File(MemoryStream& stream, const char* mode, bool strict) : strict_(strict) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers go in with the options because opening already parses the file and may report
    // something. messages_ exists by then, as it is initialised before the constructor's body
    // runs.
    TIFFOpenOptionsSetErrorHandlerExtR(options, Record, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Record, this);
    tiff_ = TIFFClientOpenExt("judged", mode, &stream, Read, Write, Seek, Close, Size, nullptr,
                              nullptr, options);
    TIFFOpenOptionsFree(options);
    // A throw from the constructor skips the destructor, so TIFFClose never gets the null handle.
    if (tiff_ == nullptr) Check(false);
  }
  File(const File&) = delete;
  ~File() { TIFFClose(tiff_); }

  operator TIFF*() const { return tiff_; }

  // When strict, one recorded message is enough to throw, even after a call that succeeded.
  // Messages are never cleared, so the text holds all of them so far.
  void Check(bool succeeded) const {
    if (!succeeded || (strict_ && !messages_.empty())) {
      throw std::runtime_error("libtiff: " + messages_);
    }
  }
  template <class... Values>
  void Set(uint32_t tag, Values... values) const {
    Check(TIFFSetField(tiff_, tag, values...));
  }
  // libtiff writes through the pointer, so Value must have the width of the tag's type, such as
  // uint16_t for the compression. An absent field leaves the given default in place.
  template <class Value>
  Value Get(uint32_t tag, Value value = 0) const {
    TIFFGetField(tiff_, tag, &value);
    return value;
  }

 private:
  static int Record(TIFF*, void* self, const char*, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<File*>(self)->messages_.append(text).append("; ");
    // Nonzero keeps libtiff from passing the message on to its global handler as well.
    return 1;
  }
  static tmsize_t Read(thandle_t stream, void* buffer, tmsize_t count) {
    uint64_t got = 0;
    MemoryStream::InputCallbacks().read(stream, buffer, count, &got);
    return static_cast<tmsize_t>(got);
  }
  static tmsize_t Write(thandle_t stream, void* data, tmsize_t count) {
    uint64_t written = 0;
    MemoryStream::OutputCallbacks().write(stream, data, count, &written);
    return static_cast<tmsize_t>(written);
  }
  // After a failed seek this returns the old position, which is how libtiff can notice.
  static toff_t Seek(thandle_t stream, toff_t offset, int origin) {
    MemoryStream::InputCallbacks().seek(stream, static_cast<int64_t>(offset), origin);
    return static_cast<MemoryStream*>(stream)->position;
  }
  static toff_t Size(thandle_t stream) {
    return static_cast<MemoryStream*>(stream)->Contents().size();
  }
  static int Close(thandle_t) { return 0; }

  bool strict_;
  std::string messages_;
  TIFF* tiff_;
};

bool IsTiled(const Page& page) { return page.tile.width != 0; }

// One strip or tile of one plane, and the part of the image that it holds.
struct Piece {
  uint32_t index;
  uint32_t plane;
  QUORPoint origin;
  QUORDimension visible;
  Image& samples;  // In the machine's byte order only between Swap and Swap.

  // libtiff takes and gives 16-bit samples in the machine's order, while an Image holds them the
  // other way round. The same swap serves both directions.
  void Swap() const {
    if (samples.bitDepth != 16) return;
    TIFFSwabArrayOfShort(reinterpret_cast<uint16_t*>(samples.bytes.data()),
                         static_cast<tmsize_t>(samples.bytes.size() / 2));
  }
  // The last strip may be shorter: of 20 rows in strips of 16, the second has 4.
  tmsize_t StripBytes() const { return static_cast<tmsize_t>(visible.height * samples.rowBytes); }
};

// Goes left to right, top to bottom, then on to the next plane, as libtiff numbers the pieces. In
// a 40 x 20 image with 16 x 16 tiles, index 4 starts at {16, 16} and shows 16 x 4. One buffer
// serves all pieces, so each visit finds the previous piece's bytes in it.
template <class Visit>
void ForEachPiece(const Page& page, const Image& image, Visit visit) {
  const QUORDimension size = image.size;
  // Without the field the whole image is one strip.
  const uint32_t rows = page.rowsPerStrip == 0 ? size.height : page.rowsPerStrip;
  const QUORDimension step =
      IsTiled(page) ? page.tile : QUORDimension(size.width, std::min(rows, size.height));
  const uint32_t planes = page.separatePlanes ? image.componentCount : 1;
  Image samples = Image::Blank(step, image.componentCount / planes, image.bitDepth);
  uint32_t index = 0;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < size.height; y += step.height) {
      for (uint32_t x = 0; x < size.width; x += step.width) {
        const QUORDimension visible = {std::min(step.width, size.width - x),
                                       std::min(step.height, size.height - y)};
        visit(Piece{index++, plane, {x, y}, visible, samples});
      }
    }
  }
}

// Calls copy(offset in the image, offset in the piece, count) for each run of bytes they share.
template <class Copy>
void ForEachRun(const Image& image, const Piece& piece, Copy copy) {
  const Image& samples = piece.samples;
  for (uint32_t y = 0; y < piece.visible.height; ++y) {
    // The division by 8 is exact, since tile widths are multiples of 16 and strips start at x = 0.
    const size_t inImage =
        (piece.origin.y + y) * image.rowBytes + size_t{piece.origin.x} * image.bitsPerPixel / 8;
    const size_t inPiece = y * samples.rowBytes;
    if (samples.componentCount == image.componentCount) {
      // Rounded up to whole bytes: 9 pixels of 1 bit take 2.
      copy(inImage, inPiece, (size_t{piece.visible.width} * image.bitsPerPixel + 7) / 8);
      continue;
    }
    // A separate plane is spread over the image sample by sample. With 3 components of 16 bits,
    // plane 1 and x = 2 give (2 * 3 + 1) * 2 = 14 in the image and 4 in the piece. Samples must
    // fill whole bytes here.
    const size_t sampleBytes = image.bitDepth / 8;
    for (size_t x = 0; x < piece.visible.width; ++x) {
      copy(inImage + (x * image.componentCount + piece.plane) * sampleBytes,
           inPiece + x * sampleBytes, sampleBytes);
    }
  }
}

void SetCodecFields(const File& file, const Page& page) {
  // The compression comes first: libtiff knows a codec's own tags, such as the predictor or the
  // JPEG quality, only once that codec is chosen.
  file.Set(TIFFTAG_COMPRESSION, page.compression);
  if (page.predictor != PREDICTOR_NONE) file.Set(TIFFTAG_PREDICTOR, page.predictor);
  if (page.photometric == PHOTOMETRIC_YCBCR) {
    file.Set(TIFFTAG_YCBCRSUBSAMPLING, page.subsampling.width, page.subsampling.height);
  }
  if (page.compression == COMPRESSION_ADOBE_DEFLATE) {
    file.Set(TIFFTAG_ZIPQUALITY, page.deflateLevel);
  }
  if (page.compression == COMPRESSION_JPEG) {
    file.Set(TIFFTAG_JPEGQUALITY, 85);
    file.Set(TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // With mode 0 the tables are not shared, and each strip or tile carries its own.
    if (!page.sharedJpegTables) file.Set(TIFFTAG_JPEGTABLESMODE, 0);
  }
}

void SetFields(const File& file, const Page& page) {
  file.Set(TIFFTAG_IMAGEWIDTH, page.image.size.width);
  file.Set(TIFFTAG_IMAGELENGTH, page.image.size.height);
  file.Set(TIFFTAG_BITSPERSAMPLE, page.image.bitDepth);
  file.Set(TIFFTAG_SAMPLESPERPIXEL, page.image.componentCount);
  file.Set(TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
  file.Set(TIFFTAG_PHOTOMETRIC, page.photometric);
  file.Set(TIFFTAG_FILLORDER, page.fillOrder);
  file.Set(TIFFTAG_SUBFILETYPE, page.subfileType);
  file.Set(TIFFTAG_PLANARCONFIG, page.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (page.orientation != ORIENTATION_TOPLEFT) file.Set(TIFFTAG_ORIENTATION, page.orientation);
  if (IsTiled(page)) {
    file.Set(TIFFTAG_TILEWIDTH, page.tile.width);
    file.Set(TIFFTAG_TILELENGTH, page.tile.height);
  } else if (page.rowsPerStrip != 0) {
    file.Set(TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
  }
  if (!page.extraSamples.empty()) {
    file.Set(TIFFTAG_EXTRASAMPLES, static_cast<int>(page.extraSamples.size()),
             page.extraSamples.data());
  }
  // With 768 entries, count is 256 and the three runs start at 0, 256 and 512. libtiff gets no
  // length: it takes 1 << bit depth entries from each, so the bit depth has to be set earlier.
  if (const size_t count = page.colorMap.size() / 3; count != 0) {
    file.Set(TIFFTAG_COLORMAP, &page.colorMap[0], &page.colorMap[count], &page.colorMap[2 * count]);
  }
  for (const auto& [tag, bytes] : page.blobs) {
    file.Set(tag, static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  SetCodecFields(file, page);
}

void WriteSamples(const File& file, const Page& page) {
  ForEachPiece(page, page.image, [&](const Piece& piece) {
    ByteVector& bytes = piece.samples.bytes;
    // A piece that reaches over the image's edge is not filled completely by the copy, so what the
    // previous piece left is cleared.
    if (piece.visible != piece.samples.size) std::ranges::fill(bytes, 0);
    ForEachRun(page.image, piece, [&](size_t inImage, size_t inPiece, size_t count) {
      std::memcpy(&bytes[inPiece], &page.image.bytes[inImage], count);
    });
    // Only the buffer is swapped, not the page's image. No swap back is needed, since the next
    // piece is copied afresh.
    piece.Swap();
    file.Check((IsTiled(page) ? TIFFWriteEncodedTile(file, piece.index, bytes.data(), -1)
                              : TIFFWriteEncodedStrip(file, piece.index, bytes.data(),
                                                      piece.StripBytes())) >= 0);
  });
}

// All but the image.
Page GetFields(const File& file) {
  Page page = {
      .photometric = file.Get<uint16_t>(TIFFTAG_PHOTOMETRIC),
      .compression = file.Get<uint16_t>(TIFFTAG_COMPRESSION),
      .tile = {file.Get<uint32_t>(TIFFTAG_TILEWIDTH), file.Get<uint32_t>(TIFFTAG_TILELENGTH)},
      .rowsPerStrip = file.Get<uint32_t>(TIFFTAG_ROWSPERSTRIP),
      .separatePlanes = file.Get<uint16_t>(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE,
      .predictor = file.Get<uint16_t>(TIFFTAG_PREDICTOR, PREDICTOR_NONE),
      .subfileType = file.Get<uint32_t>(TIFFTAG_SUBFILETYPE)};
  uint16_t count = 0, horizontal = 0, vertical = 0;
  const uint16_t* kinds = nullptr;
  // Without the field, count stays 0 and the list empty. libtiff owns the arrays that it hands out
  // here and below, so their contents are copied.
  TIFFGetField(file, TIFFTAG_EXTRASAMPLES, &count, &kinds);
  page.extraSamples.assign(kinds, kinds + count);
  if (TIFFGetField(file, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical)) {
    page.subsampling = {horizontal, vertical};
  }
  for (const uint32_t tag :
       {TIFFTAG_ICCPROFILE, TIFFTAG_XMLPACKET, TIFFTAG_RICHTIFFIPTC, TIFFTAG_JPEGTABLES}) {
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    if (TIFFGetField(file, tag, &size, &bytes)) page.blobs[tag].assign(bytes, bytes + size);
  }
  return page;
}

// The image is a parameter of its own because ReadInto passes one from outside and leaves
// page.image empty. Its size decides which pieces are read, so it must match the file.
void ReadSamples(const File& file, const Page& page, Image& image) {
  if (page.compression == COMPRESSION_JPEG) file.Set(TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  // Such strips have the image's own row layout and are decoded straight into it. Tiles and planes
  // need rearranging, and 16-bit samples a swap, so those go through the piece's buffer.
  const bool inPlace = !IsTiled(page) && !page.separatePlanes && image.bitDepth != 16;
  ForEachPiece(page, image, [&](const Piece& piece) {
    uint8_t* bytes = inPlace ? image.Row(piece.origin.y) : piece.samples.bytes.data();
    file.Check((IsTiled(page)
                    ? TIFFReadEncodedTile(file, piece.index, bytes, -1)
                    : TIFFReadEncodedStrip(file, piece.index, bytes, piece.StripBytes())) >= 0);
    if (inPlace) return;
    piece.Swap();
    ForEachRun(image, piece, [&](size_t inImage, size_t inPiece, size_t count) {
      std::memcpy(&image.bytes[inImage], bytes + inPiece, count);
    });
  });
}

QUORDimension SizeOf(const File& file) {
  return {file.Get<uint32_t>(TIFFTAG_IMAGEWIDTH), file.Get<uint32_t>(TIFFTAG_IMAGELENGTH)};
}

constexpr size_t kHeaderSize = 8;

// A directory entry as it lies in the file: 12 bytes without padding, so it can be copied whole.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

// Copies the bytes, as values in a file need not be aligned, and takes them in the machine's
// order.
template <class T>
T Load(const ByteVector& file, size_t offset) {
  T value;
  std::memcpy(&value, &file.at(offset), sizeof value);
  return value;
}

size_t FirstDirectory(const ByteVector& file) { return Load<uint32_t>(file, 4); }

// The entries follow a 2-byte count: for a directory at 200 they lie at 202, 214 and so on.
size_t FindEntry(const ByteVector& file, uint16_t tag) {
  const size_t directory = FirstDirectory(file);
  for (size_t i = 0; i < Load<uint16_t>(file, directory); ++i) {
    const size_t entry = directory + sizeof(uint16_t) + i * sizeof(Entry);
    if (Load<uint16_t>(file, entry) == tag) return entry;
  }
  throw std::runtime_error("the directory has no such field");
}

}  // namespace

ByteVector Write(std::span<const Page> pages, ByteOrder order) {
  MemoryStream stream;
  {
    // The block closes the handle before the bytes are taken, since TIFFClose may still write.
    const File file(stream, order == ByteOrder::kBig ? "wb" : "wl", false);
    for (const Page& page : pages) {
      SetFields(file, page);
      WriteSamples(file, page);
      file.Check(TIFFWriteDirectory(file));
    }
  }
  return std::move(stream.written);
}

std::vector<Page> Read(ByteSpan bytes) {
  MemoryStream stream(bytes);
  const File file(stream, "r", true);
  std::vector<Page> pages;
  // Opening has already read the first directory, so the next one is asked for at the end of the
  // loop.
  do {
    Page& page = pages.emplace_back(GetFields(file));
    page.image = Image::Blank(SizeOf(file), file.Get<uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1),
                              file.Get<uint16_t>(TIFFTAG_BITSPERSAMPLE, 1));
    ReadSamples(file, page, page.image);
  } while (TIFFReadDirectory(file));
  // TIFFReadDirectory returns 0 after the last page and on an error alike. A recorded message
  // tells them apart, and this throws it.
  file.Check(true);
  return pages;
}

void ReadInto(ByteSpan bytes, Image& image) {
  MemoryStream stream(bytes);
  const File file(stream, "r", true);
  ReadSamples(file, GetFields(file), image);
}

Image ReadRgba(ByteSpan bytes) {
  MemoryStream stream(bytes);
  const File file(stream, "r", false);
  Image image = Image::Blank(SizeOf(file), 4);
  const auto orientation = file.Get<uint16_t>(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // libtiff packs red into the lowest byte of each pixel, so on a little-endian machine the bytes
  // lie as R, G, B, A. The final 1 stops it at the first error.
  file.Check(TIFFReadRGBAImageOriented(file, image.size.width, image.size.height,
                                       reinterpret_cast<uint32_t*>(image.bytes.data()), orientation,
                                       1));
  return image;
}

// The span points into the caller's bytes, so it outlives the handle but not a reallocation of the
// vector.
std::span<uint8_t> StoredPiece(ByteVector& bytes, uint32_t index) {
  MemoryStream stream(bytes);
  const File file(stream, "r", false);
  return std::span(bytes).subspan(TIFFGetStrileOffset(file, index),
                                  TIFFGetStrileByteCount(file, index));
}

// The whole entry is replaced, so the field becomes a single LONG whatever its type was.
void OverwriteField(ByteVector& file, uint16_t tag, uint32_t value) {
  const Entry replacement = {tag, TIFF_LONG, 1, value};
  std::memcpy(&file[FindEntry(file, tag)], &replacement, sizeof replacement);
}

// The pieces are stored a second time behind the directory, which is made to point there.
ByteVector WithPiecesLast(ByteVector file) {
  const bool tiled = Read(file).front().tile.width != 0;
  const size_t entry = FindEntry(file, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS);
  const auto offsets = Load<Entry>(file, entry);
  // A single offset lies in the entry itself. Several lie elsewhere, and the entry holds their
  // position.
  const size_t first = offsets.count == 1 ? entry + offsetof(Entry, value) : offsets.value;
  for (size_t at = first; at < first + offsets.count * sizeof(uint32_t); at += sizeof(uint32_t)) {
    // The first byte behind the header lands at the old end of the file: with 500 bytes, a strip
    // at 8 moves to 500 and one at 108 to 600. The file must not grow before this loop is done.
    const auto moved = static_cast<uint32_t>(Load<uint32_t>(file, at) + file.size() - kHeaderSize);
    std::memcpy(&file[at], &moved, sizeof moved);
  }
  // Takes all that lies between the header and the directory, so the directory has to come after
  // the pieces. The copy is needed because a vector cannot insert a range of its own elements.
  const ByteVector pieces(&file[kHeaderSize], &file[FirstDirectory(file)]);
  file.insert(file.end(), pieces.begin(), pieces.end());
  return file;
}

}  // namespace QUOR::Test::Libtiff
