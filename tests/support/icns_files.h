#pragma once

#include <string>

#include "support/image.h"

namespace QUOR::Test {

struct IcnsPiece {
  std::string type;
  ByteVector data;
};

ByteVector BuildIcns(const std::vector<IcnsPiece>& elements);

// The first three components as run-length planes.
ByteVector PackIcnsPlanes(const Image& image);

// An element of any classic image or mask type, with random pixels.
IcnsPiece NoiseIcnsElement(const std::string& type);

// For each size, a sound file with all of its elements.
std::vector<ByteVector> SampleIcnsFiles();

}  // namespace QUOR::Test
