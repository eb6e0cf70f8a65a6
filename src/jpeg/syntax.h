#pragma once

// Constants of the JPEG format, ITU-T T.81.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/byte_reader.h"

// The two halves of the engine add the inline namespaces Decoding and Encoding, in which each has a
// Block, a Frame and so on of its own.
namespace GXJPEG::Impl {

constexpr int kBlockSide = 8;
constexpr int kBlockSize = kBlockSide * kBlockSide;
constexpr int kMaxComponents = 4;
constexpr uint32_t kTablesPerClass = 4;  // Of quantisation, of DC and of AC tables.

constexpr uint8_t kMarkerPrefix = 0xFF;

// The byte after the prefix.
enum Marker : uint8_t {
  kSOF0 = 0xC0,
  kSOF1 = 0xC1,
  kSOF2 = 0xC2,
  kDHT = 0xC4,
  kRST0 = 0xD0,
  kRST7 = 0xD7,
  kSOI = 0xD8,
  kEOI = 0xD9,
  kSOS = 0xDA,
  kDQT = 0xDB,
  kDRI = 0xDD,
  kAPP0 = 0xE0,
  kAPP14 = 0xEE,
  kAPP15 = 0xEF,
};

constexpr uint32_t kRestartNumbers = kRST7 - kRST0 + 1;

constexpr bool IsRestart(uint8_t marker) { return marker >= kRST0 && marker <= kRST7; }

// The marker that follows an interval, counted from 0 in its scan.
constexpr uint8_t RestartMarkerAfter(uint32_t interval) {
  return static_cast<uint8_t>(kRST0 + interval % kRestartNumbers);
}

// APP0 of a JFIF file: the identifier, the version, the density and the thumbnail's size.
constexpr std::string_view kJfifIdentifier = {"JFIF", 5};
constexpr size_t kJfifSize = 14;

// APP14 holds this identifier, three 16-bit fields and the transform, which is 0 for none. Other
// programs write identifiers of their own in the same five bytes, so a reader looks at the layout.
constexpr std::string_view kTransformIdentifier = "Vantu";

enum class ColorTransform { kUnknown, kNone, kYCbCr };

// A segment too short to hold the transform says nothing.
inline ColorTransform ParseColorTransform(QUOR::Impl::ByteView app14) {
  constexpr size_t kOffset = kTransformIdentifier.size() + 3 * sizeof(uint16_t);
  if (app14.size() <= kOffset) return ColorTransform::kUnknown;
  return app14[kOffset] == 0 ? ColorTransform::kNone : ColorTransform::kYCbCr;
}

// The row-major place in a block of the coefficient that is coded k-th.
inline constexpr std::array<uint8_t, kBlockSize> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

}  // namespace GXJPEG::Impl
