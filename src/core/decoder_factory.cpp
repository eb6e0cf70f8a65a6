/*
 * Finds the format of a stream and builds its decoder. The head of the stream is read once and
 * compared with the registered signatures, and a format that matches then takes a closer look,
 * which may move the stream; creation therefore rewinds before it hands the stream on.
 * HasFileTypeBrands can serve as such a look and does its own rewinding.
 */
#include "core/decoder_factory.h"

#include <algorithm>

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

// An empty signature matches nothing; otherwise an unused second slot would claim every file.
bool Matches(const FormatSignature& signature, ByteView head) {
  return !signature.bytes.empty() && head.size() >= signature.End() &&
         StartsWith(head.subspan(signature.start), signature.bytes);
}

}  // namespace

void DecoderFactory::Register(const DecoderFormat& format) {
  formats_.insert(formats_.begin(), &format);
  for (const FormatSignature& signature : format.signatures) {
    longestSignatureEnd_ = std::max(longestSignatureEnd_, signature.End());
  }
}

const DecoderFormat& DecoderFactory::Recognize(InputStream& stream) const {
  const Bytes head = stream.ReadUpTo(longestSignatureEnd_);
  for (const DecoderFormat* format : formats_) {
    const auto matches = [&](const FormatSignature& signature) { return Matches(signature, head); };
    if (std::ranges::any_of(format->signatures, matches) && format->canDecode(stream))
      return *format;
  }
  ThrowQUORError(eQUORErrorUnsupportedFormat);
}

std::unique_ptr<Decoder> DecoderFactory::CreateDecoder(InputStream& stream,
                                                       DecodeOptions& options) const {
  if (formats_.empty()) return nullptr;
  try {
    const DecoderFormat& format = Recognize(stream);
    stream.SeekTo(0);
    // Asked only of the recognised format: if it is unavailable, creation fails without trying one
    // registered earlier.
    Require(format.isAvailable(), eQUORErrorUnsupportedFormat);
    return format.createDecoder(stream, options);
  } catch (const Exception&) {
    // The library's own errors keep their code; whatever else is thrown becomes
    // eQUORErrorUnsupportedFormat.
    throw;
  } catch (...) {
    ThrowQUORError(eQUORErrorUnsupportedFormat);
  }
}

bool HasFileTypeBrands(InputStream& stream, std::initializer_list<std::string_view> majorBrands,
                       std::string_view compatibleBrand) {
  constexpr uint32_t kHeaderSize = 16;
  constexpr uint32_t kBrandSize = 4;
  stream.SeekTo(0);
  std::array<uint8_t, kHeaderSize> header;
  if (stream.Read(header.data(), kHeaderSize) != kHeaderSize) return false;

  ByteReader in(header);
  const uint32_t boxSize = in.U32BE();
  const ByteView type = in.Take(kBrandSize);
  const ByteView major = in.Take(kBrandSize);
  const auto isMajor = [&](std::string_view brand) { return StartsWith(major, brand); };
  if (boxSize < kHeaderSize || !StartsWith(type, "ftyp") || in.U32BE() != 0 ||
      std::ranges::none_of(majorBrands, isMajor)) {
    return false;
  }

  // A box of 24 bytes lists (24 - 16) / 4 = 2 brands. The size check above keeps the subtraction
  // from wrapping, and a size beyond the data ends at the short read.
  for (uint32_t left = (boxSize - kHeaderSize) / kBrandSize; left > 0; --left) {
    std::array<uint8_t, kBrandSize> brand;
    if (stream.Read(brand.data(), kBrandSize) != kBrandSize) return false;
    if (StartsWith(brand, compatibleBrand)) return true;
  }
  return false;
}

}  // namespace QUOR::Impl
