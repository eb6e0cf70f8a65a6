#pragma once

// What all exports have in common: the checks come first, and no exception gets out.

#include <algorithm>
#include <memory>

#include "base/exception.h"
#include "core/encoder.h"
#include "quor/types.h"

namespace QUOR::Impl {

template <class... Pointers>
bool Required(Pointers... pointers) {
  return ((pointers != nullptr) && ...);
}

inline bool RequiredEach(const void* const* buffers, uint32_t count) {
  return buffers != nullptr && std::find(buffers, buffers + count, nullptr) == buffers + count;
}

template <class Body>
QUORError Guard(bool argumentsValid, Body&& body) {
  return argumentsValid ? CatchError(body) : eQUORErrorInvalidArgument;
}

// Stores the object that make() answers with in `handle`, which is null after a failure.
template <class Handle, class Make>
QUORError Create(bool argumentsValid, Handle** handle, Make&& make) {
  return Guard(argumentsValid && Required(handle), [&] {
    *handle = nullptr;
    *handle = make().release();
  });
}

// The same for the instance, streams and options, whose creation reports every failure alike.
template <class Handle, class... Arguments>
QUORError CreatePlain(bool argumentsValid, Handle** handle, const Arguments&... arguments) {
  if (!argumentsValid || !Required(handle)) return eQUORErrorInvalidArgument;
  const auto make = [&] { return std::make_unique<Handle>(arguments...); };
  return Create(true, handle, make) == eQUORErrorNone ? eQUORErrorNone : eQUORErrorFailed;
}

template <class FormatEncoder, class Stream, class Options>
QUORError CreateEncoder(LibraryInstance* instance, Stream* stream, Options* options,
                        Encoder** encoder) {
  return Create(Required(instance, stream, options), encoder, [&] {
    // Some formats' options have nothing in them.
    if constexpr (std::is_empty_v<Options>) {
      return std::make_unique<FormatEncoder>(*stream);
    } else {
      return std::make_unique<FormatEncoder>(*stream, *options);
    }
  });
}

}  // namespace QUOR::Impl
