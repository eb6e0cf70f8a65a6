#pragma once

// The system's HEIF codec.

#include <memory>

#include "base/buffer.h"
#include "platform/heif/container_orientation.h"
#include "quor/types.h"

struct heif_context;
struct heif_image;
struct heif_image_handle;

namespace QUOR::Impl {

struct Libheif;

bool IsNativeHEIFAvailable();

// Decoded rows of 8-bit RGB or RGBA, owned by the image that answered with them.
struct HEIFRows {
  const uint8_t* pixels = nullptr;
  uint64_t rowBytes = 0;
  uint32_t componentCount = 0;
};

// The primary image of a file. Data that the system has no codec for gives
// eQUORErrorCodecNotAvailable, and any other failure of the codec eQUORErrorFailed.
class NativeHEIFImage {
 public:
  // Only where IsNativeHEIFAvailable. The file must outlive the object.
  explicit NativeHEIFImage(ByteView file);

  // Of what Decode answers with.
  QUORDimension Size() const;
  QUORTransparencyType Transparency() const;
  HEIFOrientation Orientation() const;
  Bytes ReadICCProfile() const;

  // Decoded by the first call and kept.
  HEIFRows Decode();

 private:
  template <class T>
  using Handle = std::unique_ptr<T, void (*)(const T*)>;

  Bytes ReadExif() const;

  const Libheif& heif_;
  ByteView file_;
  std::unique_ptr<heif_context, void (*)(heif_context*)> context_;
  Handle<heif_image_handle> primary_;
  Handle<heif_image> decoded_;
};

}  // namespace QUOR::Impl
