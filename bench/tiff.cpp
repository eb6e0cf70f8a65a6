#include <tiffvers.h>

#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/libtiff_judge.h"
#include "support/tiff_encoding.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

const std::string kPeer = "libtiff " + std::to_string(TIFFLIB_MAJOR_VERSION) + "." +
                          std::to_string(TIFFLIB_MINOR_VERSION);

constexpr QUORDimension kTile = {256, 256};

std::string Kilobytes(size_t bytes) { return std::to_string(bytes / 1024) + " KB"; }

// Both sides decode into the same buffer.
Contestants Reading(Libtiff::Page page) {
  page.image = LargePhotograph();
  const auto file = std::make_shared<ByteVector>(Libtiff::Write(page));
  const auto image = std::make_shared<Image>(std::move(page.image));
  const auto ours = [=] {
    void* buffer = image->bytes.data();
    Check(QUORDecoderFillPixelPartBuffers(Decoding(*file), &buffer, 1, eQUORWholeImage));
  };
  const auto inBands = [=] { Decoding(*file).FillInBands(kTile.height * image->rowBytes); };
  return {.ours = ours,
          .peer = [=] { Libtiff::ReadInto(*file, *image); },
          .remark =
              [=] {
                return "holds " + Kilobytes(PeakMemoryOf(ours)) + "; " +
                       Kilobytes(PeakMemoryOf(inBands)) + " in bands of 256 rows";
              }};
}

const Comparison kDeflateTiles({.name = "tiff/read/deflate-tiles", .peer = kPeer, .limit = 0.6},
                               [] {
                                 return Reading({.compression = COMPRESSION_ADOBE_DEFLATE,
                                                 .tile = kTile,
                                                 .predictor = PREDICTOR_HORIZONTAL});
                               });

const Comparison kDeflateRows({.name = "tiff/read/deflate-rows", .peer = kPeer, .limit = 0.6}, [] {
  return Reading({.compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = 1});
});

const Comparison kJpegTiles({.name = "tiff/read/jpeg-tiles", .peer = kPeer, .limit = 0.4}, [] {
  return Reading({.photometric = PHOTOMETRIC_YCBCR,
                  .compression = COMPRESSION_JPEG,
                  .tile = kTile,
                  .subsampling = {2, 2}});
});

const Comparison kWrite({.name = "tiff/write/deflate-tiles", .peer = kPeer, .limit = 0.6}, [] {
  const auto page =
      std::make_shared<Libtiff::Page>(Libtiff::Page{.image = LargePhotograph(),
                                                    .compression = COMPRESSION_ADOBE_DEFLATE,
                                                    .tile = {128, 128},
                                                    .deflateLevel = 3});
  const auto ours = [=] { return EncodeTiff(page->image, eQUORColorSpaceRGB).size(); };
  const auto peer = [=] { return Libtiff::Write(*page).size(); };
  return Contestants{.ours = ours, .peer = peer, .remark = [=] {
                       return Kilobytes(ours()) + " against " + Kilobytes(peer());
                     }};
});

}  // namespace
}  // namespace QUOR::Bench
