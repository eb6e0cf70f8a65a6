// The members of the value classes are inline, so that hosts and the library can inline them. This
// file makes the one copy of each that the library exports.

#define QUOR_CONSTRUCTOR __attribute__((visibility("default"), used))

#include <tuple>
#include <type_traits>

#include "quor/encoder.h"
#include "quor/library.h"
#include "quor/streams.h"

namespace QUOR {

const uint32_t QUORLibInitCallBacks::mVersion = 1;
const uint32_t QUORInputStreamCallBacks::mVersion = 1;
const uint32_t QUOROutputStreamCallBacks::mVersion = 1;
const uint32_t QUORInputOutputStreamCallBacks::mVersion = 1;
const uint32_t QUORProgressCallback::mVersion = 1;

namespace {

// A trivial assignment gets code of its own only if its address is taken.
template <class... Values>
constexpr auto AssignmentsOf() {
  static_assert((std::is_trivially_copyable_v<Values> && ...));
  return std::tuple(&Values::operator=...);
}

[[gnu::used]] constexpr auto kAssignments =
    AssignmentsOf<QUORPoint, QUORDimension, QUORLayerSize, QUORFormatType, ComponentInfo,
                  PixelPartInfo, PaletteInfo, QUORLibInitCallBacks, QUORInputStreamCallBacks,
                  QUOROutputStreamCallBacks, QUORInputOutputStreamCallBacks,
                  QUORProgressCallback>();

}  // namespace
}  // namespace QUOR
