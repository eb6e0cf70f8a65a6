#pragma once

// Streams over the host's callbacks. Each callback gets the context that its stream was created
// with, which must not be null. Creating a stream fails with eQUORErrorInvalidArgument or
// eQUORErrorFailed; the callbacks are not looked at until they are needed.

#include "quor/errors.h"
#include "quor/types.h"

enum QUORSeekOrigin : uint32_t {
  eQUORSeekFromStart = 0,
  eQUORSeekFromCurrent = 1,
  eQUORSeekFromEnd = 2,
};

namespace QUOR {

/// Fewer bytes than were asked for mean the end of the data.
using QUORReadFunction = QUORError (*)(void* context, void* buffer, uint64_t count, uint64_t* got);
/// Must take every byte, or the encoder fails with the callback's own code, or with
/// eQUORErrorWriteFailed where it took fewer bytes without one.
using QUORWriteFunction = QUORError (*)(void* context, const void* data, uint64_t count,
                                        uint64_t* written);
/// `origin` is a QUORSeekOrigin.
using QUORSeekFunction = QUORError (*)(void* context, int64_t offset, uint32_t origin);
using QUORPositionFunction = QUORError (*)(void* context, uint64_t* position);

/// The codes of these callbacks are not passed on: a failed read shows in its count, and after a
/// failed seek the stream has no data until it has been positioned again.
struct QUOR_VISIBLE QUORInputStreamCallBacks {
  QUOR_CONSTRUCTOR constexpr QUORInputStreamCallBacks() {}
  QUOR_VALUE_CLASS(QUORInputStreamCallBacks);
  static const uint32_t mVersion;

  QUORReadFunction read = nullptr;
  QUORSeekFunction seek = nullptr;
  QUORPositionFunction getPosition = nullptr;
};

struct QUOR_VISIBLE QUOROutputStreamCallBacks {
  QUOR_CONSTRUCTOR constexpr QUOROutputStreamCallBacks() {}
  QUOR_VALUE_CLASS(QUOROutputStreamCallBacks);
  static const uint32_t mVersion;

  QUORWriteFunction write = nullptr;
};

struct QUOR_VISIBLE QUORInputOutputStreamCallBacks {
  QUOR_CONSTRUCTOR constexpr QUORInputOutputStreamCallBacks() {}
  QUOR_VALUE_CLASS(QUORInputOutputStreamCallBacks);
  static const uint32_t mVersion;

  QUORWriteFunction write = nullptr;
  QUORSeekFunction seek = nullptr;
  QUORPositionFunction getPosition = nullptr;
  QUORReadFunction read = nullptr;
};

}  // namespace QUOR

/// What decoders read from. It reads ahead, 8192 bytes at a time.
QUOR_API QUORError QUORLibCreateInputStream(QUOR::LibraryInstance* instance, void* context,
                                            QUOR::QUORInputStreamCallBacks callbacks,
                                            QUOR::InputStream** stream);
QUOR_API QUORError QUORLibCreateInputStreamUncached(QUOR::LibraryInstance* instance, void* context,
                                                    QUOR::QUORInputStreamCallBacks callbacks,
                                                    QUOR::InputStream** stream);
QUOR_API void QUORLibDestroyInputStream(QUOR::InputStream* stream);

/// What most encoders write to. Unlike an input stream it is uncached unless given a cache size.
QUOR_API QUORError QUORLibCreateOutputStream(QUOR::LibraryInstance* instance, void* context,
                                             QUOR::QUOROutputStreamCallBacks callbacks,
                                             QUOR::OutputStream** stream);
QUOR_API QUORError QUORLibCreateOutputStreamUncached(QUOR::LibraryInstance* instance, void* context,
                                                     QUOR::QUOROutputStreamCallBacks callbacks,
                                                     QUOR::OutputStream** stream);
/// A `cacheSize` of 0 means no cache. An encoder empties the cache when it completes a file.
QUOR_API QUORError QUORLibCreateOutputStreamCustomiseCache(
    QUOR::LibraryInstance* instance, void* context, QUOR::QUOROutputStreamCallBacks callbacks,
    uint64_t cacheSize, QUOR::OutputStream** stream);
/// Writes nothing: cached bytes of an unfinished file are dropped.
QUOR_API void QUORLibDestroyOutputStream(QUOR::OutputStream* stream);

/// What the TIFF, PDF and JPEG XR encoders write to, since they seek and read back. Caching is as
/// for an output stream.
QUOR_API QUORError QUORLibCreateInputOutputStream(QUOR::LibraryInstance* instance, void* context,
                                                  QUOR::QUORInputOutputStreamCallBacks callbacks,
                                                  QUOR::InputOutputStream** stream);
QUOR_API QUORError QUORLibCreateInputOutputStreamUncached(
    QUOR::LibraryInstance* instance, void* context, QUOR::QUORInputOutputStreamCallBacks callbacks,
    QUOR::InputOutputStream** stream);
QUOR_API QUORError QUORLibCreateInputOutputStreamCustomiseCache(
    QUOR::LibraryInstance* instance, void* context, QUOR::QUORInputOutputStreamCallBacks callbacks,
    uint64_t cacheSize, QUOR::InputOutputStream** stream);
QUOR_API void QUORLibDestroyInputOutputStream(QUOR::InputOutputStream* stream);
