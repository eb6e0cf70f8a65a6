#pragma once

// The value classes. All are trivially copyable, so they pass exactly as C structs.

#include <cstdint>

#include "quor/codes.h"
#include "quor/export.h"

namespace QUOR {

namespace Impl {
class Decoder;
class DecodeOptions;
class Encoder;
class InputOutputStream;
class InputStream;
class LibraryInstance;
class OutputStream;
}  // namespace Impl

// The opaque handles. The host destroys each one that it creates; the instance, a stream and decode
// options must outlive the decoders and encoders made from them. One thread at a time may use a
// handle, and different handles may be used on different threads.
using Impl::DecodeOptions;
using Impl::Decoder;
using Impl::Encoder;
using Impl::InputOutputStream;
using Impl::InputStream;
using Impl::LibraryInstance;
using Impl::OutputStream;

#define QUOR_VALUE_CLASS(Name) \
  Name(const Name&) = default; \
  QUOR_VISIBLE Name& operator=(const Name&) = default

struct QUOR_VISIBLE QUORPoint {
  QUOR_CONSTRUCTOR constexpr QUORPoint() {}
  QUOR_CONSTRUCTOR constexpr QUORPoint(uint32_t column, uint32_t row) : x(column), y(row) {}
  QUOR_VALUE_CLASS(QUORPoint);

  uint32_t x = 0;
  uint32_t y = 0;
};

struct QUOR_VISIBLE QUORDimension {
  QUOR_CONSTRUCTOR constexpr QUORDimension() {}
  QUOR_CONSTRUCTOR constexpr QUORDimension(uint32_t columns, uint32_t rows)
      : width(columns), height(rows) {}
  QUOR_VALUE_CLASS(QUORDimension);

  uint32_t width = 0;
  uint32_t height = 0;
};

/// No function takes or answers one.
struct QUOR_VISIBLE QUORLayerSize {
  QUORLayerSize() = default;
  QUOR_VALUE_CLASS(QUORLayerSize);

  uint64_t value;
};

/// Holds a QUORFormatCode.
struct QUOR_VISIBLE QUORFormatType {
  QUOR_CONSTRUCTOR constexpr QUORFormatType() {}
  QUOR_CONSTRUCTOR constexpr QUORFormatType(int fourCharacters)
      : code(static_cast<uint32_t>(fourCharacters)) {}
  QUOR_VALUE_CLASS(QUORFormatType);

  uint32_t code = eQUORFormatNone;
};

struct QUOR_VISIBLE ComponentInfo {
  QUOR_CONSTRUCTOR constexpr ComponentInfo() {}
  QUOR_CONSTRUCTOR constexpr ComponentInfo(uint32_t bits, QUORComponentType kind)
      : bitDepth(bits), type(kind) {}
  QUOR_VALUE_CLASS(ComponentInfo);

  uint32_t bitDepth = 0;
  QUORComponentType type = eQUORComponentColor;
};

/// How one part of the pixels lies in a buffer. 16-bit samples are stored high byte first.
struct QUOR_VISIBLE PixelPartInfo {
  QUOR_CONSTRUCTOR constexpr PixelPartInfo() {}
  QUOR_VALUE_CLASS(PixelPartInfo);

  uint32_t componentCount = 0;
  /// For each component its place among the samples of a pixel, from 0. The components are taken
  /// in the order of the colour space (red, green, blue; grey; cyan, magenta, yellow, black; L, a,
  /// b), then alpha or filler: B, G, R, A give [2, 1, 0, 3], and A, B, G, R from a BMP file give
  /// [3, 2, 1, 0]. A JPEG decoder that adds alpha alone takes alpha first and then red, green and
  /// blue: R, G, B, A give [3, 0, 1, 2], B, G, R, A give [3, 2, 1, 0], and A, R, G, B give
  /// [0, 1, 2, 3]. A part of one plane gives [0].
  const uint32_t* componentOrder = nullptr;
  uint64_t bytesPerRow = 0;
  uint32_t bitsPerPixel = 0;
  uint64_t totalBytes = 0;
};

struct QUOR_VISIBLE PaletteInfo {
  QUOR_CONSTRUCTOR constexpr PaletteInfo() {}
  QUOR_VALUE_CLASS(PaletteInfo);

  uint32_t entryCount = 0;
  uint32_t componentsPerEntry = 0;
  uint32_t reserved = 8;  ///< 0 in every real palette; encoders accept nothing else.
  const uint32_t* componentDepths = nullptr;
  uint32_t bitsPerComponent = 0;
  const void* entries = nullptr;
};

constexpr bool operator==(QUORPoint a, QUORPoint b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(QUORDimension a, QUORDimension b) {
  return a.width == b.width && a.height == b.height;
}
constexpr bool operator==(QUORFormatType a, QUORFormatType b) { return a.code == b.code; }

}  // namespace QUOR
