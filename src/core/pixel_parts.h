#pragma once

#include <span>
#include <type_traits>

#include "base/exception.h"
#include "quor/types.h"

namespace QUOR::Impl {

// The host's buffers, one for each pixel part. Asking for one that is not there throws
// eQUORErrorInvalidArgument.
template <class Byte>
class PartBuffers {
 public:
  using Address = std::conditional_t<std::is_const_v<Byte>, const void*, void*>;

  PartBuffers(const Address* buffers, uint32_t count) : buffers_(buffers, buffers ? count : 0) {}

  uint32_t size() const { return static_cast<uint32_t>(buffers_.size()); }

  Byte* operator[](uint32_t part) const {
    Require(part < size() && buffers_[part] != nullptr, eQUORErrorInvalidArgument);
    return static_cast<Byte*>(buffers_[part]);
  }

  // The buffer of a format that takes exactly one.
  Byte* Only() const {
    Require(size() == 1, eQUORErrorInvalidArgument);
    return (*this)[0];
  }

 private:
  std::span<const Address> buffers_;
};

using TargetBuffers = PartBuffers<uint8_t>;
using SourceBuffers = PartBuffers<const uint8_t>;

// Where a band lies in its image.
struct TileInfoPair {
  QUORDimension size;
  QUORPoint origin;
};

}  // namespace QUOR::Impl
