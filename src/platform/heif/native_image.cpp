/*
 * Reads the primary image of a HEIF file through the libheif functions that SystemLibheif
 * resolves. The constructor has libheif parse the file and takes the primary image's handle, on
 * which the queries and Decode then work. Orientation goes back to the file's bytes, because what
 * it needs from the container comes from FindPrimaryItem and not from libheif. Failed libheif
 * calls pass through Check or Require, which turn them into the library's own error codes.
 */
#include "platform/heif/native_image.h"

#include "base/byte_reader.h"
#include "platform/heif/primary_item.h"
#include "platform/heif/system_libheif.h"

namespace QUOR::Impl {
namespace {

void Check(const heif_error& result) {
  const bool lacksCodec = result.code == heif_error_Unsupported_filetype ||
                          result.code == heif_error_Unsupported_feature ||
                          result.code == heif_error_Plugin_loading_error ||
                          result.subcode == heif_suberror_No_ftyp_box;
  Require(result.code == heif_error_Ok,
          lacksCodec ? eQUORErrorCodecNotAvailable : eQUORErrorFailed);
}

// An Exif item begins with the offset of its TIFF header; empty if that is past the end.
ByteView TiffHeaderOf(ByteView item) {
  // The offset counts from the end of its own four bytes: a prefix of 6 puts the TIFF header at
  // byte 10 of the item.
  ByteView tiff;
  // A read past the end throws before `tiff` is assigned, and the code is dropped here, so a
  // damaged Exif item costs the turn but not the image.
  CatchError([&] {
    ByteReader prefix(item);
    prefix.Skip(prefix.U32BE());
    tiff = prefix.Rest();
  });
  return tiff;
}

}  // namespace

bool IsNativeHEIFAvailable() { return SystemLibheif() != nullptr; }

// heif_ has to be the first member, since the allocation and the deleters after it come from
// there. Destruction runs backwards: decoded image, handle, context.
NativeHEIFImage::NativeHEIFImage(ByteView file)
    : heif_(*SystemLibheif()),
      file_(file),
      context_(heif_.context_alloc(), heif_.context_free),
      primary_(nullptr, heif_.image_handle_release),
      decoded_(nullptr, heif_.image_release) {
  Require(context_ != nullptr, eQUORErrorInsufficientMemory);
  // libheif keeps pointing into `file` after this call, so the bytes must stay in place for the
  // later decode too.
  const heif_error result = heif_.context_read_from_memory_without_copy(context_.get(), file.data(),
                                                                        file.size(), nullptr);
  // An item that exists and is HEVC passes both requirements, and its error is then left to Check.
  if (result.subcode == heif_suberror_Nonexisting_item_referenced) {
    // libheif says the same of an item that is missing and of one in a coding that it does not
    // know.
    const PrimaryItem item = FindPrimaryItem(file);
    Require(item.exists, eQUORErrorEndOfData);
    Require(item.isHevc, eQUORErrorCodecNotAvailable);
  }
  Check(result);

  heif_image_handle* primary = nullptr;
  Check(heif_.context_get_primary_image_handle(context_.get(), &primary));
  primary_.reset(primary);
}

QUORDimension NativeHEIFImage::Size() const {
  const int width = heif_.image_handle_get_width(primary_.get());
  const int height = heif_.image_handle_get_height(primary_.get());
  return width > 0 && height > 0 ? QUORDimension(width, height) : QUORDimension();
}

QUORTransparencyType NativeHEIFImage::Transparency() const {
  if (!heif_.image_handle_has_alpha_channel(primary_.get())) return eQUORTransparencyNone;
  return heif_.image_handle_is_premultiplied_alpha(primary_.get()) ? eQUORTransparencyAssociated
                                                                   : eQUORTransparencyAlpha;
}

HEIFOrientation NativeHEIFImage::Orientation() const {
  const PrimaryItem item = FindPrimaryItem(file_);
  // The composed result decides, not the presence of a property: two half turns cancel out, and
  // then EXIF is asked after all.
  if (item.transform != eQUOROrientationNone) return {item.transform, true};
  return {ReadExifRotation(TiffHeaderOf(ReadExif())), false};
}

Bytes NativeHEIFImage::ReadExif() const {
  heif_item_id id = 0;
  // There is room for one id, so further Exif blocks are ignored.
  if (heif_.image_handle_get_list_of_metadata_block_IDs(primary_.get(), "Exif", &id, 1) == 0) {
    return {};
  }
  Bytes exif(heif_.image_handle_get_metadata_size(primary_.get(), id));
  if (!exif.empty()) Check(heif_.image_handle_get_metadata(primary_.get(), id, exif.data()));
  return exif;
}

Bytes NativeHEIFImage::ReadICCProfile() const {
  Bytes profile(heif_.image_handle_get_raw_color_profile_size(primary_.get()));
  if (!profile.empty()) {
    Check(heif_.image_handle_get_raw_color_profile(primary_.get(), profile.data()));
  }
  return profile;
}

HEIFRows NativeHEIFImage::Decode() {
  const bool hasAlpha = Transparency() != eQUORTransparencyNone;
  // decoded_ is set only after a successful decode, so a call after a failed one tries again.
  if (!decoded_) {
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_.decoding_options_alloc(), heif_.decoding_options_free);
    Require(options != nullptr, eQUORErrorInsufficientMemory);
    // Deeper images must come down to 8 bits, or the check of bitsPerPixel below would refuse
    // them. The other options keep their defaults, under which libheif carries out the container's
    // turns, as Orientation reports with byCodec.
    options->convert_hdr_to_8bit = true;
    heif_image* image = nullptr;
    Check(heif_.decode_image(primary_.get(), &image, heif_colorspace_RGB,
                             hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                             options.get()));
    decoded_.reset(image);
  }

  constexpr heif_channel kPlane = heif_channel_interleaved;
  int stride = 0;
  const HEIFRows rows = {heif_.image_get_plane_readonly(decoded_.get(), kPlane, &stride),
                         static_cast<uint64_t>(stride), hasAlpha ? 4u : 3u};
  // The coded picture need not be what the container promised.
  Require(rows.pixels != nullptr, eQUORErrorFailed);
  const QUORDimension size(heif_.image_get_width(decoded_.get(), kPlane),
                           heif_.image_get_height(decoded_.get(), kPlane));
  // The interleaved plane counts all components of a pixel: 24 bits for RGB, 32 for RGBA.
  const uint32_t bitsPerPixel = heif_.image_get_bits_per_pixel(decoded_.get(), kPlane);
  Require(size == Size() && bitsPerPixel == 8 * rows.componentCount, eQUORErrorFailed);
  // A row may be padded but not short: 100 RGB pixels need at least 300 bytes. The width is
  // widened first so that the product cannot wrap.
  Require(rows.rowBytes >= uint64_t{size.width} * rows.componentCount, eQUORErrorFailed);
  return rows;
}

}  // namespace QUOR::Impl
