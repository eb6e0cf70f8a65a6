#pragma once

// The ways from the first scan's data to the caller's planes.

#include <memory>

#include "jpeg/decode/marker_parser.h"
#include "jpeg/decode/row_writer.h"

namespace GXJPEG::Impl::inline Decoding {

// The stream of one image, and what has been read from it.
struct ImageSource {
  ImageSource(JPEGStreamReader reader, bool strict, const GXJPEGWarningCallback* callback)
      : stream(std::move(reader)), warnings(strict, callback), parser(stream, warnings) {}

  JPEGStreamReader stream;
  Warnings warnings;
  MarkerParser parser;
};

class Driver : public JPEGAllocator {
 public:
  virtual ~Driver() = default;

  virtual uint32_t McuRowsPerBand() const = 0;
  // The request begins at FinishedMcuRows, and may hold fewer rows than a band.
  virtual void Decode(const OutputRequest& request) = 0;
  uint32_t FinishedMcuRows() const { return finishedMcuRows_; }

 protected:
  uint32_t finishedMcuRows_ = 0;
};

// A sequential frame with all components in its first scan is decoded as it is delivered. Any other
// is decoded whole, scan by scan, and then delivered as one band, or in parts of it. No large
// allocation is made here.
std::unique_ptr<Driver> CreateDriver(ImageSource& source, const GXJPEGDecodeOptions& options);

}  // namespace GXJPEG::Impl::inline Decoding
