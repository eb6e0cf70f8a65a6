/*
 * Creates and destroys the stream objects that wrap a caller's context and callbacks. Input
 * streams are built directly, with or without a cache. For the other two kinds, the plain call
 * forwards to the uncached one, and that to the one with a chosen cache size, which does the
 * creation. Once the arguments are accepted, every failure is reported as eQUORErrorFailed.
 */
#include "quor/streams.h"

#include "api/guard.h"
#include "core/input_stream.h"
#include "core/output_stream.h"

using namespace QUOR;
using namespace QUOR::Impl;

namespace {
// A cache size of 0 is how the uncached exports ask for a stream without a cache.
constexpr uint64_t kNoCache = 0;
}

// The context must not be null, even if the callbacks have no use for it. The callbacks themselves
// aren't checked here.
QUORError QUORLibCreateInputStream(LibraryInstance* instance, void* context,
                                   QUORInputStreamCallBacks callbacks, InputStream** stream) {
  return CreatePlain(Required(instance, context), stream, context, callbacks,
                     InputStream::kCacheSize);
}

QUORError QUORLibCreateInputStreamUncached(LibraryInstance* instance, void* context,
                                           QUORInputStreamCallBacks callbacks,
                                           InputStream** stream) {
  return CreatePlain(Required(instance, context), stream, context, callbacks, kNoCache);
}

void QUORLibDestroyInputStream(InputStream* stream) { delete stream; }

// Output streams have no cache by default, unlike input streams; a caller who wants one must give
// its size through QUORLibCreateOutputStreamCustomiseCache.
QUORError QUORLibCreateOutputStream(LibraryInstance* instance, void* context,
                                    QUOROutputStreamCallBacks callbacks, OutputStream** stream) {
  return QUORLibCreateOutputStreamUncached(instance, context, callbacks, stream);
}

QUORError QUORLibCreateOutputStreamUncached(LibraryInstance* instance, void* context,
                                            QUOROutputStreamCallBacks callbacks,
                                            OutputStream** stream) {
  return QUORLibCreateOutputStreamCustomiseCache(instance, context, callbacks, kNoCache, stream);
}

// Only the write function is handed to the stream; the rest of the callback record goes no
// further.
QUORError QUORLibCreateOutputStreamCustomiseCache(LibraryInstance* instance, void* context,
                                                  QUOROutputStreamCallBacks callbacks,
                                                  uint64_t cacheSize, OutputStream** stream) {
  return CreatePlain(Required(instance, context), stream, context, callbacks.write, cacheSize);
}

void QUORLibDestroyOutputStream(OutputStream* stream) { delete stream; }

QUORError QUORLibCreateInputOutputStream(LibraryInstance* instance, void* context,
                                         QUORInputOutputStreamCallBacks callbacks,
                                         InputOutputStream** stream) {
  return QUORLibCreateInputOutputStreamUncached(instance, context, callbacks, stream);
}

QUORError QUORLibCreateInputOutputStreamUncached(LibraryInstance* instance, void* context,
                                                 QUORInputOutputStreamCallBacks callbacks,
                                                 InputOutputStream** stream) {
  return QUORLibCreateInputOutputStreamCustomiseCache(instance, context, callbacks, kNoCache,
                                                      stream);
}

// The whole callback record is handed over here, since this stream needs more than the write
// function.
QUORError QUORLibCreateInputOutputStreamCustomiseCache(LibraryInstance* instance, void* context,
                                                       QUORInputOutputStreamCallBacks callbacks,
                                                       uint64_t cacheSize,
                                                       InputOutputStream** stream) {
  return CreatePlain(Required(instance, context), stream, context, callbacks, cacheSize);
}

void QUORLibDestroyInputOutputStream(InputOutputStream* stream) { delete stream; }
