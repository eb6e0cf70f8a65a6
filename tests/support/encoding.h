#pragma once

// Encoding through the exports. Whatever fails throws CallFailed.

#include "support/host.h"
#include "support/image.h"

namespace QUOR::Test {

// A copy of a host's pixels in memory that nobody may write, ending just before a page that nobody
// may even read: an encoder that writes to the host's pixels, or reads past their end, crashes.
// Benchmarks turn the guard off, since its copy and page faults would be timed with the encoder;
// the pixels are then handed over where they are.
class ReadOnlyPixels {
 public:
  static void Guard(bool guard);

  // Placed as a block of malloc's alignment would be; an alignment of 1 puts the guard page right
  // after the last byte.
  explicit ReadOnlyPixels(ByteSpan bytes, size_t alignment = 16);
  ReadOnlyPixels(const ReadOnlyPixels&) = delete;
  ReadOnlyPixels& operator=(const ReadOnlyPixels&) = delete;
  ~ReadOnlyPixels();

  const uint8_t* data() const { return data_; }

 private:
  void* pages_ = nullptr;
  size_t mappedBytes_ = 0;
  const uint8_t* data_;
};

// An encoder over a file in memory. It converts to Encoder*, to be passed to the exports. Its
// stream is cached, so an encoder that forgets to flush loses the end of its file.
class Encoding {
 public:
  // Encoding png(QUORLibCreateEncoderForPNG, options.get()). A test that passes a stream of its own
  // can make that fail.
  template <class Stream, class Options>
  Encoding(QUORError (*create)(LibraryInstance*, Stream*, Options*, Encoder**),
           std::type_identity_t<Options*> options, MemoryStream* file = nullptr)
      : file_(file ? *file : ownFile_) {
    const uint64_t cacheSize = file_.cached ? file_.outputCacheSize : 0;
    if constexpr (std::is_same_v<Stream, OutputStream>) {
      output_ = Make(QUORLibCreateOutputStreamCustomiseCache, QUORLibDestroyOutputStream, &file_,
                     MemoryStream::OutputCallbacks(), cacheSize);
      encoder_ = Make(create, QUORLibDestroyEncoder, output_.get(), options);
    } else {
      inputOutput_ =
          Make(QUORLibCreateInputOutputStreamCustomiseCache, QUORLibDestroyInputOutputStream,
               &file_, file_.OfferedInputOutputCallbacks(), cacheSize);
      encoder_ = Make(create, QUORLibDestroyEncoder, inputOutput_.get(), options);
    }
  }
  Encoding(const Encoding&) = delete;

  operator Encoder*() const { return encoder_.get(); }

  // Sets size, depth and layout; colour space and transparency are left to the caller.
  void Describe(const Image& image) const;
  // Sets those too. One more component than the colour space has is alpha.
  void Describe(const Image& image, QUORColorSpace colorSpace) const;
  // Hands over a read-only copy of the pixels.
  void Write(const Image& image) const;

  // What has been written so far.
  const ByteVector& File() const { return file_.written; }
  // Destroys the encoder and answers with the file.
  ByteVector Close();

 private:
  MemoryStream ownFile_;
  MemoryStream& file_;
  Handle<OutputStream> output_{nullptr, nullptr};
  Handle<InputOutputStream> inputOutput_{nullptr, nullptr};
  Handle<Encoder> encoder_{nullptr, nullptr};
};

}  // namespace QUOR::Test
