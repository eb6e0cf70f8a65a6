#pragma once

// What the reader and the writer both know of the file format.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/palette/color.h"
#include "quor/gif.h"

namespace QUOR::Impl::Gif {

constexpr std::string_view kSignature87 = "GIF87a";
constexpr std::string_view kSignature89 = "GIF89a";

// The first byte of a block.
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImageDescriptor = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

// The second byte of an extension.
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;

constexpr std::string_view kLoopApplication = "NETSCAPE2.0";
constexpr std::string_view kIccApplication = "ICCRGBG1012";
constexpr uint8_t kLoopSubBlockBytes = 3;
constexpr uint8_t kLoopSubBlockId = 1;
constexpr uint8_t kGraphicControlBytes = 4;

// After the signature: the screen's sides, its packed byte, the background index and the aspect
// ratio. After the separator: an image's origin and sides, and its packed byte.
constexpr size_t kScreenDescriptorBytes = 7;
constexpr size_t kImageDescriptorBytes = 9;

// The packed byte of the screen and of an image descriptor.
constexpr uint8_t kHasColorTable = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr int kColorResolutionShift = 4;
constexpr uint8_t kTableBitsMask = 0x07;  // Holds the bits less one.

// The packed byte of a graphic control extension.
constexpr uint8_t kHasTransparency = 0x01;
constexpr int kDisposalShift = 2;
constexpr uint8_t kDisposalMask = 0x07;

constexpr size_t kMaxSubBlockBytes = 255;
constexpr uint8_t kTerminator = 0;  // An empty sub-block.

constexpr uint32_t kMinRootBits = 2;
constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kCodeCount = 1 << kMaxCodeBits;

struct Palette {
  uint32_t EntryCount() const { return 1u << bits; }

  uint32_t bits = 0;
  std::array<Rgb, kMaxPaletteEntries> colors{};  // Any index is safe: the spare ones are black.
};

struct GraphicControl {
  uint16_t delay = 0;
  QUORGifDisposal disposal = eQUORGifDisposalUnspecified;  // A file can hold 4 to 7 too.
  bool hasTransparency = false;
  uint8_t transparentIndex = 0;
};

}  // namespace QUOR::Impl::Gif
