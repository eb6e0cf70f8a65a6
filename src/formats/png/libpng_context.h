#pragma once

#include "base/exception.h"

struct png_struct_def;
struct png_info_def;

namespace QUOR::Impl {

// Owns libpng's two structures, and keeps its long jumps and our exceptions apart.
class LibpngContext {
 public:
  enum class Direction { kRead, kWrite };

  explicit LibpngContext(Direction direction);
  LibpngContext(const LibpngContext&) = delete;
  ~LibpngContext() { ReleaseResources(); }

  // Calls body(png, info). libpng may jump out of the body, so nothing in it may have a destructor.
  // An error of libpng is thrown as eQUORErrorFailed, and that of a callback as itself; either
  // releases the structures.
  template <class Body>
  void Run(Body body) {
    Run([](void* context, png_struct_def* png,
           png_info_def* info) { (*static_cast<Body*>(context))(png, info); },
        &body);
  }

  // For callbacks under Run: what `body` throws ends the call into libpng and comes out of Run.
  template <class Body>
  void Callback(Body body) {
    if (!deferred_.Attempt(body)) JumpOut();
  }

  void RequireAlive() const { Require(png_ != nullptr, eQUORErrorInvalidState); }

 private:
  using Function = void (*)(void* context, png_struct_def* png, png_info_def* info);

  void Run(Function function, void* context);
  bool Completes(Function function, void* context);
  [[noreturn]] void JumpOut();
  void ReleaseResources();
  static void* LibpngMalloc(png_struct_def* png, size_t size);

  const Direction direction_;
  DeferredError deferred_;
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
};

}  // namespace QUOR::Impl
