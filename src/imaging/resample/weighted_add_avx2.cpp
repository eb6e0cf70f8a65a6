/*
 * Instantiates AddWeighted8 for Avx2, which VerticalAccumulator takes where UseAvx2() is true.
 */
#include "imaging/resample/weighted_add_impl.h"

namespace QUOR::Impl {

template void AddWeighted8<Avx2>(int32_t* sums, std::span<const WeightedRow> rows, size_t count);

}  // namespace QUOR::Impl
