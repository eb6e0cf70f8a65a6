/*
 * Creates libpng's structures for reading or writing and runs code against them, so that an error
 * of libpng ends as an exception at the caller of Run. libpng's error jumps back into Completes,
 * while an exception from a callback waits in deferred_ until libpng's frames are left. After a
 * failure both structures are gone and RequireAlive refuses the next Run.
 */
#include "formats/png/libpng_context.h"

#include <png.h>

#include <csetjmp>

#include "base/allocator.h"

namespace QUOR::Impl {
namespace {

// libpng's own handlers would print.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void LibpngFree(png_structp, void* block) { ClientFree(block); }

}  // namespace

LibpngContext::LibpngContext(Direction direction) : direction_(direction) {
  png_ = direction == Direction::kRead
             ? png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, this,
                                        LibpngMalloc, LibpngFree)
             : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  // Null for a null png_ as well, so the test below catches the failure of either call.
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) {
    ReleaseResources();
    ThrowQUORError(eQUORErrorInsufficientMemory);
  }
  png_set_benign_errors(png_, true);
}

// libpng gets by without some blocks, at the price of a chunk. The host hears of it all the same.
void* LibpngContext::LibpngMalloc(png_structp png, size_t size) {
  void* block = nullptr;
  static_cast<LibpngContext*>(png_get_mem_ptr(png))->deferred_.Attempt([&] {
    block = AllocateOrThrow(size);
  });
  return block;
}

void LibpngContext::Run(Function function, void* context) {
  RequireAlive();
  try {
    const bool completed = Completes(function, context);
    // Comes before the test of completed, so that a callback's own exception wins over the general
    // error.
    deferred_.Rethrow();
    Require(completed, eQUORErrorFailed);
  } catch (...) {
    ReleaseResources();
    throw;
  }
}

bool LibpngContext::Completes(Function function, void* context) {
  if (setjmp(png_jmpbuf(png_)) != 0) return false;
  function(context, png_, info_);
  return true;
}

void LibpngContext::JumpOut() { png_longjmp(png_, 1); }

void LibpngContext::ReleaseResources() {
  if (direction_ == Direction::kRead) {
    png_destroy_read_struct(&png_, &info_, nullptr);
  } else {
    png_destroy_write_struct(&png_, &info_);
  }
}

}  // namespace QUOR::Impl
