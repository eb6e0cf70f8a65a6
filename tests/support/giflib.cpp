/*
 * Converts between GIF files in memory and plain structures, with giflib doing all the coding.
 * giflib reaches the bytes through two callbacks, whose UserData points at a local of the calling
 * function: a span that shrinks as it is read, or a vector that grows. That local therefore has to
 * outlive the giflib handle. Whatever giflib refuses goes through one check that throws, while
 * owning pointers close the handle and free the colour maps.
 */
#include "support/giflib.h"

#include <gif_lib.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace QUOR::Test {
namespace {

void Expect(bool succeeded) {
  if (!succeeded) throw std::runtime_error("giflib failed");
}

// Hands out the next bytes and cuts them off the front of the span. With 3 bytes left and 10
// wanted it copies 3 and answers 3, which giflib takes for a premature end.
int ReadBytes(GifFileType* gif, GifByteType* to, int wanted) {
  ByteSpan& rest = *static_cast<ByteSpan*>(gif->UserData);
  const size_t count = std::min<size_t>(wanted, rest.size());
  std::copy_n(rest.data(), count, to);
  rest = rest.subspan(count);
  return static_cast<int>(count);
}

int WriteBytes(GifFileType* gif, const GifByteType* from, int count) {
  ByteVector& bytes = *static_cast<ByteVector*>(gif->UserData);
  bytes.insert(bytes.end(), from, from + count);
  return count;
}

GifPalette FromColorMap(const ColorMapObject* map) {
  GifPalette palette(map ? map->ColorCount : 0);
  // Both sides are three bytes per colour, red, green and blue, so the table can be copied as a
  // block.
  if (map) std::memcpy(palette.data(), map->Colors, palette.size() * sizeof(GifColorType));
  return palette;
}

// An empty palette becomes a null map, which tells giflib to write no table. Otherwise the count
// has to be a power of two, as giflib makes no other maps.
auto ToColorMap(const GifPalette& palette) {
  const auto* colors = reinterpret_cast<const GifColorType*>(palette.data());
  return std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>(
      palette.empty() ? nullptr : GifMakeMapObject(static_cast<int>(palette.size()), colors),
      GifFreeMapObject);
}

void WritePicture(GifFileType* gif, const GifPicture& picture) {
  if (picture.control) {
    // giflib's order is disposal, user input, delay, transparent index; GifControl has the index
    // before the delay.
    const GraphicsControlBlock block = {picture.control->disposal, false, picture.control->delay,
                                        picture.control->transparentIndex};
    GifByteType bytes[4];
    EGifGCBToExtension(&block, bytes);
    // The extension applies to the image that follows it, so it has to be written before the image
    // descriptor.
    Expect(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof bytes, bytes));
  }
  // giflib would leak the last picture's table, or go on using it.
  GifFreeMapObject(std::exchange(gif->Image.ColorMap, nullptr));
  const QUORDimension size = picture.indices.size;
  // giflib keeps a copy of the colour map, so the temporary one may go at the end of this
  // statement.
  Expect(EGifPutImageDesc(gif, picture.origin.x, picture.origin.y, size.width, size.height,
                          picture.interlaced, ToColorMap(picture.palette).get()));

  using Passes = std::vector<std::pair<uint32_t, uint32_t>>;
  ByteVector row(size.width);  // giflib masks the row in place.
  // An interlaced file stores its rows in four passes, and giflib writes rows in the order it gets
  // them. Eight rows go out as 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
  for (const auto& [first, step] :
       picture.interlaced ? Passes{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : Passes{{0, 1}}) {
    for (uint32_t y = first; y < size.height; y += step) {
      std::copy_n(picture.indices.Row(y), size.width, row.data());
      Expect(EGifPutLine(gif, row.data(), size.width));
    }
  }
}

}  // namespace

std::string GiflibVersion() {
  return "giflib " + std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
         std::to_string(GIFLIB_RELEASE);
}

GifFile ReadWithGiflib(ByteSpan bytes) {
  const auto close = [](GifFileType* gif) { DGifCloseFile(gif, nullptr); };
  const std::unique_ptr<GifFileType, decltype(close)> gif(DGifOpen(&bytes, ReadBytes, nullptr));
  // DGifSlurp decodes the whole file into SavedImages; the loop below only copies from there.
  Expect(gif && DGifSlurp(gif.get()));

  GifFile file = {.size = QUORDimension(gif->SWidth, gif->SHeight),
                  .palette = FromColorMap(gif->SColorMap),
                  .backgroundIndex = gif->SBackGroundColor};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    const GifImageDesc& place = saved.ImageDesc;
    GifPicture picture = {.indices = Image::Blank(QUORDimension(place.Width, place.Height), 1),
                          .origin = QUORPoint(place.Left, place.Top),
                          .palette = FromColorMap(place.ColorMap),
                          .interlaced = place.Interlace};
    // giflib has already put interlaced rows back in their places, so one copy from top to bottom
    // serves both kinds.
    std::copy_n(saved.RasterBits, picture.indices.bytes.size(), picture.indices.bytes.data());
    // This fails for a picture without a control extension, and control then stays empty, which is
    // distinct from one full of defaults.
    if (GraphicsControlBlock block; DGifSavedExtensionToGCB(gif.get(), i, &block)) {
      picture.control = {block.DisposalMode, block.TransparentColor, block.DelayTime};
    }
    file.frames.push_back(std::move(picture));
  }
  return file;
}

ByteVector WriteWithGiflib(const GifFile& file) {
  ByteVector bytes;
  const auto close = [](GifFileType* gif) { EGifCloseFile(gif, nullptr); };
  std::unique_ptr<GifFileType, decltype(close)> gif(EGifOpen(&bytes, WriteBytes, nullptr));
  Expect(gif != nullptr);
  // Chooses GIF89a, the version that has control extensions. The header goes out with the screen
  // descriptor, so this has to come first.
  EGifSetGifVersion(gif.get(), true);
  Expect(EGifPutScreenDesc(gif.get(), file.size.width, file.size.height, 8, file.backgroundIndex,
                           ToColorMap(file.palette).get()));
  for (const GifPicture& picture : file.frames) WritePicture(gif.get(), picture);
  // Closing writes the trailer through WriteBytes, so it has to happen before the vector is
  // returned.
  gif.reset();
  return bytes;
}

// Red rises by one each time, so up to 256 colours are distinct. The others wrap around: entry 0
// is 10, 200, 90 and entry 30 is 40, 246, 252.
GifPalette MakeGifPalette(size_t count) {
  GifPalette palette;
  for (size_t i = 0; i < count; ++i) {
    palette.push_back({static_cast<uint8_t>(10 + i), static_cast<uint8_t>(200 - 7 * i),
                       static_cast<uint8_t>(90 + 31 * i)});
  }
  return palette;
}

}  // namespace QUOR::Test
