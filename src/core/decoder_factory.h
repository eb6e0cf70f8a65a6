#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "core/decoder.h"

namespace QUOR::Impl {

// Bytes that must stand at an offset from the start of a file.
struct FormatSignature {
  std::string_view bytes;
  uint32_t start = 0;

  uint32_t End() const { return start + static_cast<uint32_t>(bytes.size()); }
};

// All that the library needs to know of a format that it reads.
struct DecoderFormat {
  QUORFormatCode code;
  std::array<FormatSignature, 2> signatures;  // The second may be empty.
  std::unique_ptr<Decoder> (*createDecoder)(InputStream&, DecodeOptions&);
  // A closer look, for formats that share a signature. It may move the stream.
  bool (*canDecode)(InputStream&) = [](InputStream&) { return true; };
  // Whether this system has what the format needs.
  bool (*isAvailable)() = [] { return true; };
};

template <class FormatDecoder>
std::unique_ptr<Decoder> MakeDecoder(InputStream& stream, DecodeOptions& options) {
  return std::make_unique<FormatDecoder>(stream, options);
}

// The formats that an instance recognises. It is only read once it has been filled, so any number
// of threads may create decoders through it.
class DecoderFactory {
 public:
  // The format is tried before all that were registered earlier. It must outlive the registry.
  void Register(const DecoderFormat& format);

  // Answers null if nothing is registered.
  std::unique_ptr<Decoder> CreateDecoder(InputStream& stream, DecodeOptions& options) const;

 private:
  const DecoderFormat& Recognize(InputStream& stream) const;

  Vector<const DecoderFormat*> formats_;
  uint32_t longestSignatureEnd_ = 0;
};

// The closer look at ISO base media files: whether the stream opens with an ftyp box of minor
// version 0 that has one of the major brands and lists the compatible one.
bool HasFileTypeBrands(InputStream& stream, std::initializer_list<std::string_view> majorBrands,
                       std::string_view compatibleBrand);

}  // namespace QUOR::Impl
