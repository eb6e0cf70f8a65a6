/*
 * Turns the library's C-style exports into C++ with exceptions and scoped ownership. A failing
 * code becomes a CallFailed, a Handle destroys what an export created, and a MemoryFile presents a
 * byte vector as a stream through static callbacks that find their object in the context pointer.
 */
#pragma once

// What any C++ host puts between itself and the exports: errors, owners and streams.

#include <quor/quor.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

// An export's failure: which one, and its code, for the host to put into words.
struct CallFailed : std::runtime_error {
  CallFailed(const char* function, QUORError error)
      : std::runtime_error(std::string(function) + " gave code " + std::to_string(error)),
        call(function),
        code(error) {}

  std::string call;
  QUORError code;
};

// The name arrives as CALL's stringized argument, so a catcher can tell by it which export failed.
inline void Check(const char* call, QUORError code) {
  if (code != eQUORErrorNone) throw CallFailed(call, code);
}

// Calls an export, and throws if it fails.
#define CALL(function, ...) Check(#function, function(__VA_ARGS__))

// Owns what a creation function puts into Out().
template <class T>
class Handle {
 public:
  // T is deduced from the destroy function, so callers need not name the type.
  explicit Handle(void (*destroy)(T*)) : destroy_(destroy) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Runs even if Out() was never filled, so the destroy function has to accept null.
  ~Handle() { destroy_(handle_); }

  // Meant to be filled once: a second creation would overwrite the first pointer without
  // destroying it.
  T** Out() { return &handle_; }
  operator T*() const { return handle_; }

 private:
  void (*destroy_)(T*);
  T* handle_ = nullptr;
};

using Bytes = std::vector<uint8_t>;

// A file in memory. It converts to whichever of the three kinds of stream an export asks for.
class MemoryFile {
 public:
  // The streams keep this object's address as their context. The Handle members rule out copying,
  // so that address holds for the object's life. If a later creation throws, the streams already
  // made are destroyed with their members.
  MemoryFile(QUOR::LibraryInstance* library, Bytes& bytes) : bytes_(bytes) {
    QUOR::QUORInputStreamCallBacks input;
    QUOR::QUOROutputStreamCallBacks output;
    QUOR::QUORInputOutputStreamCallBacks both;
    both.read = input.read = Read;
    both.seek = input.seek = Seek;
    both.getPosition = input.getPosition = GetPosition;
    both.write = output.write = Write;
    CALL(QUORLibCreateInputStream, library, this, input, input_.Out());
    CALL(QUORLibCreateOutputStream, library, this, output, output_.Out());
    CALL(QUORLibCreateInputOutputStream, library, this, both, both_.Out());
  }

  operator QUOR::InputStream*() const { return input_; }
  operator QUOR::OutputStream*() const { return output_; }
  operator QUOR::InputOutputStream*() const { return both_; }

 private:
  static QUORError Read(void* context, void* buffer, uint64_t count, uint64_t* got) {
    auto& file = *static_cast<MemoryFile*>(context);
    // A position past the end reads nothing and is no error. With 10 bytes and position 8, a
    // request for 5 yields 2.
    const uint64_t start = std::min(file.position_, file.bytes_.size());
    *got = std::min(count, file.bytes_.size() - start);
    std::copy_n(file.bytes_.data() + start, *got, static_cast<uint8_t*>(buffer));
    file.position_ += *got;
    return eQUORErrorNone;
  }

  static QUORError Write(void* context, const void* data, uint64_t count, uint64_t* written) try {
    auto& file = *static_cast<MemoryFile*>(context);
    // Grows the file only when needed, filling any gap with zeros: 4 bytes written at 12 into a
    // file of 10 make it 16 long.
    file.bytes_.resize(std::max(file.bytes_.size(), file.position_ + count));
    std::copy_n(static_cast<const uint8_t*>(data), count, file.bytes_.data() + file.position_);
    file.position_ += * written = count;
    return eQUORErrorNone;
  } catch (const std::exception&) {
    // An exception must not escape into the library that calls back.
    return eQUORErrorInsufficientMemory;
  }

  static QUORError Seek(void* context, int64_t offset, uint32_t origin) {
    auto& file = *static_cast<MemoryFile*>(context);
    const uint64_t base = origin == eQUORSeekFromStart     ? 0
                          : origin == eQUORSeekFromCurrent ? file.position_
                                                           : file.bytes_.size();
    // Refused before the position changes. In a file of 10 bytes, -4 from the end gives 6, while
    // -11 gives -1 and fails.
    if (static_cast<int64_t>(base + offset) < 0) return eQUORErrorInvalidArgument;
    file.position_ = base + offset;
    return eQUORErrorNone;
  }

  static QUORError GetPosition(void* context, uint64_t* position) {
    *position = static_cast<MemoryFile*>(context)->position_;
    return eQUORErrorNone;
  }

  Bytes& bytes_;
  // Shared by all three streams, so a write also moves where the next read begins.
  uint64_t position_ = 0;
  Handle<QUOR::InputStream> input_{QUORLibDestroyInputStream};
  Handle<QUOR::OutputStream> output_{QUORLibDestroyOutputStream};
  Handle<QUOR::InputOutputStream> both_{QUORLibDestroyInputOutputStream};
};
