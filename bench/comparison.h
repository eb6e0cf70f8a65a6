#pragma once

// A benchmark here is a comparison: our time over a peer's, in one run, on the same pixels.
//
//   const Comparison kDecode({.name = "png/decode", .peer = "libpng " PNG_LIBPNG_VER_STRING,
//                             .limit = 1.05}, [] {
//     auto file = std::make_shared<ByteVector>(...);
//     return Contestants{.ours = [=] { ... }, .peer = [=] { ... }};
//   });

#include <functional>
#include <string>

#include "support/image.h"

namespace QUOR::Bench {

struct Case {
  std::string name;
  std::string peer;           // With its version; empty if the time is only reported.
  double limit = 0;           // The most that the ratio should be on 8 cores; 0 for no goal.
  double limitOnOneCore = 0;  // The same when the process is pinned to one.
};

struct Contestants {
  std::function<void()> ours;
  std::function<void()> peer;
  // Anything else worth knowing, such as sizes or memory. It is asked for after the runs.
  std::function<std::string()> remark;
};

// Registers a case. `prepare` makes its input, untimed, and only if the case is run.
struct Comparison {
  Comparison(const Case& description, std::function<Contestants()> prepare);
};

// The photograph of tests/support, mirrored into a mosaic of any size.
Test::Image Mosaic(QUORDimension size);
// Its 2 x 2 mosaic: 5120 x 3200, 16 megapixels.
const Test::Image& LargePhotograph();

// Runs `body` and answers with the most bytes that the library held from the host's allocator.
size_t PeakMemoryOf(const std::function<void()>& body);

}  // namespace QUOR::Bench
