#pragma once

#include <cstdlib>

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {

/// The host's allocator; by default the runtime's. It is called from the library's own threads too,
/// and must align blocks to 16 bytes. Like that of every record of callbacks, its mVersion is 1.
struct QUOR_VISIBLE QUORLibInitCallBacks {
  QUOR_CONSTRUCTOR constexpr QUORLibInitCallBacks() {}
  QUOR_VALUE_CLASS(QUORLibInitCallBacks);
  static const uint32_t mVersion;

  void* (*malloc)(size_t size) = std::malloc;
  void (*free)(void* block) = std::free;                      ///< Must accept null.
  void* (*realloc)(void* block, size_t size) = std::realloc;  ///< Never called.
  /// May be null. The runtime's is used only together with the runtime's free.
  void* (*calloc)(size_t count, size_t size) = std::calloc;
};

}  // namespace QUOR

/// Creates the instance from which all other handles are made.
///
/// There is one allocator a process: that of the first instance (the runtime's if `callbacks` is
/// null) stays for good, and later ones are ignored. `formats` names the formats that
/// QUORLibCreateDecoder recognises, the last one tried first; null or a count of 0 means all.
/// Every failure but a bad argument is eQUORErrorFailed. `userValue` is not used.
QUOR_API QUORError QUORCreateLibInstance(const QUOR::QUORLibInitCallBacks* callbacks,
                                         const QUOR::QUORFormatType* formats, uint32_t count,
                                         QUOR::LibraryInstance** instance, uint64_t userValue);

/// Like every destroy function, this accepts null.
QUOR_API void QUORDestroyLibInstance(QUOR::LibraryInstance* instance);

/// "major.minor.patch.build", in static memory.
QUOR_API const char* QUORLibVersion();

/// "YYYY/MM/DD-hh:mm:ss", in static memory.
QUOR_API const char* QUORLibBuildDate();
