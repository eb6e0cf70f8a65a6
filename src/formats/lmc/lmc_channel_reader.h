#pragma once

#include "formats/lmc/lmc_document.h"

namespace QUOR::Impl {

// Reads the rows of one channel from the top. Nobody else may move the stream meanwhile.
class LmcChannelReader {
 public:
  // `channel` counts within the data, which must outlive the reader.
  LmcChannelReader(InputStream& stream, const LmcImageData& data, uint32_t channel, uint32_t height,
                   size_t rowBytes);

  // Writes at most `rowBytes` and answers how many: fewer if a PackBits row ends early.
  size_t ReadRow(uint8_t* row);

 private:
  size_t PackedLength(uint64_t row) const;

  InputStream& stream_;
  const LmcImageData& data_;
  size_t rowBytes_;
  uint64_t nextRow_;  // Counted through all channels.
  Bytes packed_;
};

}  // namespace QUOR::Impl
