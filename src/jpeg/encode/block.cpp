/*
 * Computes the zigzag lookup tables at compile time.
 */
#include "jpeg/encode/block.h"

namespace GXJPEG::Impl::inline Encoding {

constinit const ZigzagTables kZigzagTables = [] {
  ZigzagTables tables{};
  for (int k = 0; k < kBlockSize; ++k) {
    const int place = Transposed(kZigzag[k]);
    tables.places[k] = static_cast<uint8_t>(place);
    for (int set = 0; set < 256; ++set) {
      const uint64_t member = set >> place % kBlockSide & 1;
      // Place 10 is bit 2 of column 1's set, so masks[1][set] gains bit k whenever that bit is
      // set.
      tables.masks[place / kBlockSide][set] |= member << k;
    }
  }
  return tables;
}();

}  // namespace GXJPEG::Impl::inline Encoding
