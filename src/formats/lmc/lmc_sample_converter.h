#pragma once

#include "formats/lmc/lmc_picture.h"

namespace QUOR::Impl {

// Turns the stored rows of a channel into rows of one component's samples.
class LmcSampleConverter {
 public:
  // The component must outlive the converter.
  LmcSampleConverter(const LmcPicture& picture, const LmcComponent& component, uint32_t storedDepth,
                     uint32_t outputDepth);

  // Where the next stored row is to be put.
  std::span<uint8_t> StoredRow() { return stored_; }

  // Makes a whole row from the first `storedBytes` of that, completed with the fill value.
  ByteView Convert(size_t storedBytes);

 private:
  size_t ChangeDepth(size_t storedBytes);
  void Adjust(std::span<uint8_t> samples) const;

  const LmcComponent& component_;
  uint32_t storedDepth_;
  uint32_t outputDepth_;
  uint8_t fillValue_;
  Buffer<uint8_t> stored_;
  Buffer<uint8_t> samples_;
};

}  // namespace QUOR::Impl
