#pragma once

#include <memory>

namespace QUOR::Impl {

template <auto Destroy>
struct DestroyWith {
  template <class T>
  void operator()(T* handle) const {
    Destroy(handle);
  }
};

// Owns a C library's handle: Owned<WebPDemuxer, WebPDemuxDelete>.
template <class T, auto Destroy>
using Owned = std::unique_ptr<T, DestroyWith<Destroy>>;

}  // namespace QUOR::Impl
