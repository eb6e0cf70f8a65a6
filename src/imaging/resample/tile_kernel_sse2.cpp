/*
 * Instantiates FilterTile for Sse2, which TileRounds takes where UseAvx2() is false.
 */
#include "imaging/resample/tile_kernel_impl.h"

namespace QUOR::Impl {

template void FilterTile<Sse2>(const Tile& tile);

}  // namespace QUOR::Impl
