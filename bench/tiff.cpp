/*
 * Times TIFF reading and writing against libtiff. For reading, libtiff writes a file from a page
 * description, and both sides decode it. For writing, each side compresses the photograph into
 * tiles, and the remark compares the sizes.
 */
#include <tiffvers.h>

#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/libtiff_judge.h"
#include "support/tiff_encoding.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

// The cases below copy this string while they are initialized, so it has to stay above them.
const std::string kPeer = "libtiff " + std::to_string(TIFFLIB_MAJOR_VERSION) + "." +
                          std::to_string(TIFFLIB_MINOR_VERSION);

constexpr QUORDimension kTile = {256, 256};

// Rounds down: 1535 bytes are shown as 1 KB.
std::string Kilobytes(size_t bytes) { return std::to_string(bytes / 1024) + " KB"; }

// Both sides decode into the same buffer.
Contestants Reading(Libtiff::Page page) {
  page.image = LargePhotograph();
  const auto file = std::make_shared<ByteVector>(Libtiff::Write(page));
  // The page's image is no longer needed once the file is written, so its memory becomes the
  // output buffer. Moving it any earlier would leave nothing to write.
  const auto image = std::make_shared<Image>(std::move(page.image));
  const auto ours = [=] {
    void* buffer = image->bytes.data();
    Check(QUORDecoderFillPixelPartBuffers(Decoding(*file), &buffer, 1, eQUORWholeImage));
  };
  // Run for its memory alone, never timed. A band is as high as a tile, so it covers a whole row
  // of tiles: 3200 rows make 12 full bands and one of 128 rows.
  const auto inBands = [=] { Decoding(*file).FillInBands(kTile.height * image->rowBytes); };
  return {.ours = ours,
          .peer = [=] { Libtiff::ReadInto(*file, *image); },
          .remark =
              [=] {
                return "holds " + Kilobytes(PeakMemoryOf(ours)) + "; " +
                       Kilobytes(PeakMemoryOf(inBands)) + " in bands of 256 rows";
              }};
}

// The goals are those of a host that reads many files at once, one on each core.
Case Deflate(const std::string& name, double limit) {
  // Pinned to one core, our side has to be at least as fast as libtiff to meet the goal.
  return {.name = "tiff/" + name, .peer = kPeer, .limit = limit, .limitOnOneCore = 1.0};
}

// The picture is cut into 20 x 13 = 260 tiles, each compressed on its own; the last row of tiles
// is half filled.
const Comparison kDeflateTiles(Deflate("read/deflate-tiles", 0.3), [] {
  return Reading({.compression = COMPRESSION_ADOBE_DEFLATE, .tile = kTile});
});

// The predictor stores differences between neighbouring samples, so a reader has to add them up
// along each row after inflating.
const Comparison kPredictedTiles(Deflate("read/deflate-tiles-predictor", 0.3), [] {
  return Reading(
      {.compression = COMPRESSION_ADOBE_DEFLATE, .tile = kTile, .predictor = PREDICTOR_HORIZONTAL});
});

// Every row is a strip of its own, which makes 3200 separate streams of 15,360 bytes each once
// inflated.
const Comparison kDeflateRows(Deflate("read/deflate-rows", 0.3), [] {
  return Reading({.compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = 1});
});

// Chroma is halved in both directions. No limit is given for one core, so none applies there.
const Comparison kJpegTiles({.name = "tiff/read/jpeg-tiles", .peer = kPeer, .limit = 0.4}, [] {
  return Reading({.photometric = PHOTOMETRIC_YCBCR,
                  .compression = COMPRESSION_JPEG,
                  .tile = kTile,
                  .subsampling = {2, 2}});
});

// Our tiles have one level, which is set against each of libtiff's.
Contestants Writing(int peerLevel) {
  const auto page =
      std::make_shared<Libtiff::Page>(Libtiff::Page{.image = LargePhotograph(),
                                                    .compression = COMPRESSION_ADOBE_DEFLATE,
                                                    .tile = {128, 128},
                                                    .deflateLevel = peerLevel});
  const auto ours = [=] { return EncodeTiff(page->image, eQUORColorSpaceRGB).size(); };
  const auto peer = [=] { return Libtiff::Write(*page).size(); };
  return {.ours = ours, .peer = peer, .remark = [=] {
            char ratio[16];
            // The remark encodes again after the timing, twice with our encoder and once with the
            // peer's.
            std::snprintf(ratio, sizeof ratio, "%.3f", double(ours()) / double(peer()));
            return Kilobytes(ours()) + ", " + ratio + " of its size";
          }};
}

// The level applies to the peer alone, so our work is the same in both cases and so is the goal.
const Comparison kWrite(Deflate("write/deflate-tiles-level3", 0.25), [] { return Writing(3); });
const Comparison kWriteLevel6(Deflate("write/deflate-tiles-level6", 0.25),
                              [] { return Writing(6); });

}  // namespace
}  // namespace QUOR::Bench
