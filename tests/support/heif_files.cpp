/*
 * Encodes images as HEIF and decodes them again through libheif. For writing, pixels are copied
 * into a libheif image, encoded into a context, given optional EXIF data and finally serialised to
 * a vector. Reading goes from context to primary item to interleaved 8-bit pixels. Each libheif
 * object gets an owner as soon as its creation has been checked, so an exception at a later step
 * leaks nothing. The small EXIF block is built by hand.
 */
#include "support/heif_files.h"

#include <libheif/heif.h>

#include <algorithm>

#include "support/host.h"

namespace QUOR::Test {
namespace {

void Expect(const heif_error& result) {
  if (result.code != heif_error_Ok) throw std::runtime_error(result.message);
}

Handle<const heif_image> Import(const Image& image) {
  // Chosen first by depth, 8 or 16 bits per sample, then by whether there is a fourth component.
  constexpr heif_chroma kChromas[2][2] = {
      {heif_chroma_interleaved_RGB, heif_chroma_interleaved_RGBA},
      {heif_chroma_interleaved_RRGGBB_BE, heif_chroma_interleaved_RRGGBBAA_BE}};
  const bool isWide = image.bitDepth == 16;
  const QUORDimension size = image.size;
  heif_image* imported = nullptr;
  Expect(heif_image_create(size.width, size.height, heif_colorspace_RGB,
                           kChromas[isWide][image.componentCount == 4], &imported));
  // The element type is const because heif_image_release takes a pointer to const, and a Handle's
  // deleter has to match its type exactly.
  Handle<const heif_image> owner(imported, heif_image_release);
  Expect(heif_image_add_plane(imported, heif_channel_interleaved, size.width, size.height,
                              isWide ? 10 : 8));

  int stride = 0;
  uint8_t* row = heif_image_get_plane(imported, heif_channel_interleaved, &stride);
  for (uint32_t y = 0; y < size.height; ++y, row += stride) {
    // libheif may pad its rows, so the copy is row by row, and the target advances by libheif's
    // stride instead of rowBytes.
    std::copy_n(image.Row(y), image.rowBytes, row);
    for (size_t i = 0; isWide && i < image.rowBytes; i += 2) {
      // Shifts a big-endian 16-bit sample right by 6 to leave its top 10 bits: 0xABCD becomes
      // 0x02AF. The low byte has to be computed first, since it needs the high byte as it was.
      row[i + 1] = row[i] << 2 | row[i + 1] >> 6;
      row[i] >>= 6;
    }
  }
  return owner;
}

ByteVector Serialize(heif_context* context) {
  ByteVector file;
  // libheif calls this with the finished file. The bytes are libheif's, so they are copied into
  // the vector that arrives through the last argument.
  heif_writer writer = {1, [](heif_context*, const void* data, size_t size, void* to) {
                          const auto* bytes = static_cast<const uint8_t*>(data);
                          static_cast<ByteVector*>(to)->assign(bytes, bytes + size);
                          // The code is left at zero, which is heif_error_Ok.
                          return heif_error{.message = ""};
                        }};
  Expect(heif_context_write(context, &writer, &file));
  return file;
}

}  // namespace

ByteVector MakeHEIF(const Image& image, const HEIFSettings& settings) {
  const auto owner = Import(image);
  // The setters want a mutable image. The cast is allowed because the image was created as one and
  // is const only in its owner's type.
  auto* source = const_cast<heif_image*>(owner.get());
  heif_image_set_premultiplied_alpha(source, settings.premultiplied);
  if (const ByteVector& icc = settings.iccProfile; !icc.empty()) {
    Expect(heif_image_set_raw_color_profile(source, "prof", icc.data(), icc.size()));
  }

  const Handle<heif_context> context(heif_context_alloc(), heif_context_free);
  heif_encoder* encoder = nullptr;
  Expect(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder));
  const Handle<heif_encoder> encoderOwner(encoder, heif_encoder_release);
  // The coding is lossy, so pixels that come back match the source only approximately.
  Expect(heif_encoder_set_lossy_quality(encoder, 70));
  Expect(heif_encoder_set_parameter(encoder, "preset", "ultrafast"));
  const Handle<heif_encoding_options> options(heif_encoding_options_alloc(),
                                              heif_encoding_options_free);
  // This orientation goes into the container and is independent of the EXIF one below, so a file
  // can be made in which the two disagree.
  options->image_orientation = static_cast<heif_orientation>(settings.containerOrientation);

  heif_image_handle* item = nullptr;
  Expect(heif_context_encode_image(context.get(), source, encoder, options.get(), &item));
  const Handle<const heif_image_handle> itemOwner(item, heif_image_handle_release);
  // The metadata is attached to an item, which exists only once the image has been encoded.
  if (settings.exifOrientation != 0) {
    const ByteVector exif = MakeExif(settings.exifOrientation, settings.bigEndianExif);
    Expect(heif_context_add_exif_metadata(context.get(), item, exif.data(), exif.size()));
  }
  return Serialize(context.get());
}

Image ReadHEIF(ByteSpan file, bool asStored) {
  const Handle<heif_context> context(heif_context_alloc(), heif_context_free);
  Expect(heif_context_read_from_memory(context.get(), file.data(), file.size(), nullptr));
  heif_image_handle* item = nullptr;
  Expect(heif_context_get_primary_image_handle(context.get(), &item));
  const Handle<const heif_image_handle> itemOwner(item, heif_image_handle_release);

  const bool hasAlpha = heif_image_handle_has_alpha_channel(item);
  const Handle<heif_decoding_options> options(heif_decoding_options_alloc(),
                                              heif_decoding_options_free);
  // When set, rotations and mirrorings recorded in the container are not applied to the pixels.
  options->ignore_transformations = asStored;
  heif_image* decoded = nullptr;
  Expect(heif_decode_image(item, &decoded, heif_colorspace_RGB,
                           hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                           options.get()));
  const Handle<const heif_image> decodedOwner(decoded, heif_image_release);

  // The size is taken from the decoded image, as a quarter turn swaps width and height. The
  // component count has to agree with the chroma asked for above, or the row copies would be of
  // the wrong length.
  Image image =
      Image::Blank(QUORDimension(heif_image_get_width(decoded, heif_channel_interleaved),
                                 heif_image_get_height(decoded, heif_channel_interleaved)),
                   hasAlpha ? 4 : 3);
  int stride = 0;
  const uint8_t* row = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  for (uint32_t y = 0; y < image.size.height; ++y, row += stride) {
    std::copy_n(row, image.rowBytes, image.Row(y));
  }
  return image;
}

// Builds 26 bytes: an 8-byte header, a directory with a single entry, and the end mark.
ByteVector MakeExif(uint16_t orientation, bool bigEndian) {
  ByteVector exif(2, bigEndian ? 'M' : 'I');
  const auto put = [&](uint32_t value, int size) {
    // Emits the value's lowest bytes in the chosen order: 274, or 0x0112, in two bytes is 01 12 if
    // big-endian and 12 01 if not.
    for (int i = 0; i < size; ++i) exif.push_back(value >> 8 * (bigEndian ? size - 1 - i : i));
  };
  put(42, 2);
  put(8, 4);    // Where the directory is.
  put(1, 2);    // Its one entry:
  put(274, 2);  // the orientation,
  put(3, 2);    // of 16 bits,
  put(1, 4);    // once.
  put(orientation, 2);
  // The value field has four bytes. A 16-bit value takes the first two in either byte order, and
  // these fill the rest.
  put(0, 2);
  put(0, 4);  // No further directory.
  return exif;
}

}  // namespace QUOR::Test
