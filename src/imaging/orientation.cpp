/*
 * Writes a mirrored, rotated or transposed copy of an image by filling the destination in order
 * while two signed byte steps walk the source. An orientation becomes a starting pixel and its
 * steps, a copier is chosen for the pixel size, and bands of 64 destination rows run in parallel.
 * Each band writes rows of its own, so they may finish in any order.
 */
#include "imaging/orientation.h"

#include <algorithm>
#include <cstring>

#include "threading/parallel_for.h"

namespace QUOR::Impl {
namespace {

// A turn reads down columns. In tiles of this side the rows that it crosses stay in the cache.
constexpr uint32_t kTileSide = 64;

// The source of destination pixel (x, y) is at origin + x * stepX + y * stepY.
struct SourceWalk {
  const uint8_t* origin;
  ptrdiff_t stepX;
  ptrdiff_t stepY;
};

SourceWalk WalkFor(const PixelView& source, QUOROrientation orientation) {
  struct Turn {
    bool fromRight, fromBottom, transposed;
  };
  // Indexed by the orientation's value, so the order must match the enumeration.
  constexpr Turn kTurns[] = {{false, false, false}, {true, false, false}, {true, true, false},
                             {false, true, false},  {false, false, true}, {false, true, true},
                             {true, true, true},    {true, false, true}};
  const Turn turn = kTurns[orientation];
  const PixelLayout& layout = source.layout;
  const ptrdiff_t pixel = layout.BytesPerPixel();
  const auto row = static_cast<ptrdiff_t>(layout.rowBytes);

  SourceWalk walk = {source.Row(turn.fromBottom ? layout.size.height - 1 : 0),
                     turn.fromRight ? -pixel : pixel, turn.fromBottom ? -row : row};
  if (turn.fromRight) walk.origin += (layout.size.width - 1) * pixel;
  // The corner is chosen in source terms, so only the steps are swapped. For a 3 x 2 source of
  // one-byte pixels without padding, entry 5 starts at offset 3 with steps -3 and 1: destination
  // (1, 2) reads offset 3 - 3 + 2 = 2, the end of the top row.
  if (turn.transposed) std::swap(walk.stepX, walk.stepY);
  return walk;
}

// kPixelBytes of 0 stands for a size known only at run time.
template <size_t kPixelBytes>
void CopyBand(const SourceWalk walk, const PixelLayout& band, uint8_t* destination) {
  const size_t pixelBytes = kPixelBytes != 0 ? kPixelBytes : band.BytesPerPixel();
  const QUORDimension size = band.size;
  // In 64 bits the counter cannot wrap when the width is near 2^32.
  for (uint64_t left = 0; left < size.width; left += kTileSide) {
    const auto columns = static_cast<ptrdiff_t>(std::min<uint64_t>(kTileSide, size.width - left));
    for (uint32_t y = 0; y < size.height; ++y) {
      const uint8_t* from =
          walk.origin + static_cast<ptrdiff_t>(left) * walk.stepX + y * walk.stepY;
      uint8_t* to = destination + y * band.rowBytes + left * pixelBytes;
      for (ptrdiff_t x = 0; x < columns; ++x) {
        std::memcpy(to + x * pixelBytes, from + x * walk.stepX, pixelBytes);
      }
    }
  }
}

// A size fixed at compile time lets memcpy become a plain move; others, such as 5, take the
// run-time path.
auto BandCopierFor(uint32_t pixelBytes) {
  constexpr std::array kCopiers = {CopyBand<0>, CopyBand<1>, CopyBand<2>, CopyBand<3>, CopyBand<4>,
                                   CopyBand<0>, CopyBand<6>, CopyBand<0>, CopyBand<8>};
  return pixelBytes < kCopiers.size() ? kCopiers[pixelBytes] : CopyBand<0>;
}

}  // namespace

void ApplyImageOrientation(const PixelView& source, QUOROrientation orientation,
                           uint8_t* destination) {
  // This also keeps the index within the table of turns, and height - 1 from wrapping.
  if (IsEmpty(source.layout.size) || orientation == eQUOROrientationNone ||
      orientation > eQUOROrientationRotateCounterClockwise) {
    return;
  }
  const PixelLayout turned = source.layout.Resized(OrientedSize(source.layout.size, orientation));
  const SourceWalk walk = WalkFor(source, orientation);
  const auto copyBand = BandCopierFor(turned.BytesPerPixel());

  // 150 rows make three bands, the last of 22 rows.
  GXThreading::ParallelFor("orient", CeilDivide(turned.size.height, kTileSide), [&](size_t band) {
    const auto top = static_cast<uint32_t>(band * kTileSide);
    copyBand({walk.origin + top * walk.stepY, walk.stepX, walk.stepY},
             turned.WithHeight(std::min(kTileSide, turned.size.height - top)),
             destination + top * turned.rowBytes);
  });
}

}  // namespace QUOR::Impl
