#pragma once

// libjpeg-turbo as the judge of JPEG streams. Its errors are thrown as std::runtime_error.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace QUOR::Test::Libjpeg {

// With its version.
const char* Name();

enum class Space { kDefault, kGrey, kRGB, kYCbCr, kCMYK, kYCCK, kUnknown };

// Interleaved 8-bit samples, in rows without padding.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  std::vector<uint8_t> samples;
};

struct Sampling {
  int h = 1;
  int v = 1;
  bool operator==(const Sampling&) const = default;
};

struct Scan {
  std::vector<int> components;
  int ss = 0;
  int se = 63;
  int ah = 0;
  int al = 0;
};

struct Segment {
  int index = 0;  // The n of APPn.
  std::vector<uint8_t> data;
};

struct WriteOptions {
  int quality = 85;
  std::vector<Sampling> sampling = {};  // Components beyond the list are sampled 1 x 1.
  Space storedAs = Space::kDefault;     // Grey, YCbCr or CMYK, by the number of components.
  uint32_t restartInterval = 0;         // In MCUs.
  uint32_t restartRows = 0;             // In MCU rows, in its place.
  bool progressive = false;             // With the usual script.
  std::vector<Scan> scans = {};         // A script of one's own, progressive or sequential.
  bool optimize = false;
  bool forceBaseline = true;  // If false, low qualities give 16-bit tables and an extended frame.
  std::vector<Segment> segments = {};  // There is no JFIF segment unless it is among them.
  // The library's own APP14 segment, which it writes for RGB, CMYK and YCCK. It names the
  // components of RGB 'R', 'G' and 'B' either way.
  bool markTransform = true;
};

struct ReadOptions {
  // The library does not know our APP14 segment, so say what a stream holds if not the default.
  Space storedAs = Space::kDefault;
  Space deliverAs = Space::kDefault;  // Grey, RGB or CMYK, by the number of components.
  uint32_t eighths = 8;               // The scale.
  bool fancyUpsampling = false;
  bool allowWarnings = false;
};

struct Component {
  Sampling sampling;
  std::array<uint16_t, 64> quantizers = {};  // Row-major, as the coefficients are.
  uint32_t blocksAcross = 0;                 // Without the blocks that only fill up an MCU.
  uint32_t blocksDown = 0;
  std::vector<int16_t> values;

  std::span<const int16_t> Block(uint32_t x, uint32_t y) const {
    return std::span(values).subspan((size_t{y} * blocksAcross + x) * 64, 64);
  }
  bool operator==(const Component&) const = default;
};

struct Coefficients {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Component> components;
  bool operator==(const Coefficients&) const = default;
};

// One component is taken for grey, three for RGB and four for CMYK.
std::vector<uint8_t> Write(const Pixels& pixels, const WriteOptions& options = {});
// The same into a buffer that is large enough, as a benchmark wants it. Answers with the size.
size_t WriteInto(const Pixels& pixels, std::span<uint8_t> file, const WriteOptions& options = {});
// Sampling and quantisers come from the coefficients, not from the options.
std::vector<uint8_t> Write(const Coefficients& coefficients, const WriteOptions& options = {});

// Uses the accurate integer transform.
Pixels Read(std::span<const uint8_t> file, const ReadOptions& options = {});
// The same into a buffer that is large enough, as a benchmark wants it.
void ReadInto(std::span<const uint8_t> file, uint8_t* samples, const ReadOptions& options = {});
Coefficients ReadCoefficients(std::span<const uint8_t> file);

// What the library says of a stream as it decodes it whole, through its error manager: each warning
// in turn, and the error if one ends the decode.
struct Verdict {
  std::vector<std::string> warnings;
  std::string error;
};
Verdict Judge(std::span<const uint8_t> file);
std::vector<Segment> ReadSegments(std::span<const uint8_t> file);

}  // namespace QUOR::Test::Libjpeg
