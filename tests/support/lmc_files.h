#pragma once

// LMC documents, built section by section.

#include <string>

#include "support/image.h"

namespace QUOR::Test {

enum LmcMode : uint16_t {
  kLmcBitmap = 0,
  kLmcGrey = 1,
  kLmcIndexed = 2,
  kLmcRgb = 3,
  kLmcCmyk = 4,
  kLmcLab = 9,
};

struct LmcResource {
  uint16_t id;
  ByteVector data;
  std::string name;
};

struct LmcLayer {
  int32_t top = 0;
  int32_t left = 0;
  std::vector<int16_t> channelIds;
  Image image;  // A component for each channel. Every second channel is written with PackBits.
  uint8_t opacity = 255;
};

struct LmcFile {
  uint16_t mode = kLmcRgb;
  Image composite;  // A component for each channel; its depth is the document's.
  bool packBits = false;
  ByteVector colorModeData;
  std::vector<LmcResource> resources;
  std::vector<LmcLayer> layers;
  bool mergedTransparency = false;
  ByteVector taggedBlocks;  // Behind the layers. Without layers, "Mtrn" is added to them as needed.
};

ByteVector BuildLmc(const LmcFile& file);

// Noise with runs in it.
Image LmcTestImage(QUORDimension size, uint32_t channelCount, uint32_t depth, uint32_t seed = 1);

// Small sound documents of every mode, depth and compression, with resources and layers.
std::vector<ByteVector> SampleLmcFiles();

}  // namespace QUOR::Test
