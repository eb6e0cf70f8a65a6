/*
 * Requests the Sse2 instance of AddWeighted8 from the template's implementation header.
 */
#include "imaging/resample/weighted_add_impl.h"

namespace QUOR::Impl {

template void AddWeighted8<Sse2>(int32_t* sums, int16_t weight, const uint8_t* row, size_t count);

}  // namespace QUOR::Impl
