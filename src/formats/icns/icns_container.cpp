/*
 * Walks the elements of an icns file by their headers and reads their data on demand. NextImage
 * goes through the file once and notes masks as it passes them, while FindMask searches ahead with
 * an offset of its own; both share the list of masks. After the file header, every read goes
 * through ReadAt, which keeps track of where the stream stands.
 */
#include "formats/icns/icns_container.h"

#include "base/byte_reader.h"
#include "formats/icns/icns_types.h"

namespace QUOR::Impl {
namespace {

// The file and each element begin alike: a type, and a length that counts these bytes too.
constexpr uint32_t kHeaderSize = 8;

}  // namespace

IcnsContainer::IcnsContainer(InputStream& stream)
    : stream_(stream),
      position_(kHeaderSize),
      nextElement_(kHeaderSize),
      nextUnsearched_(kHeaderSize) {
  const auto header = stream.ReadArray<kHeaderSize>(eQUORErrorInvalidHeader);
  Require(StartsWith(header, "icns"), eQUORErrorInvalidHeader);
  fileLength_ = LoadBE<uint32_t>(&header[4]);
  if (stream.HasGetPosition()) start_ = stream.Tell() - kHeaderSize;
}

std::optional<IcnsElement> IcnsContainer::NextImage() {
  while (nextElement_ < fileLength_) {
    const IcnsElement element = ReadElementHeader(nextElement_);
    if (IcnsElement* const known = KnownMask(element.Type())) {
      *known = element;
    } else if (HoldsIcnsMask(element.Type())) {
      masks_.push_back(element);
    }
    nextElement_ = element.End();
    // An element that is an image and holds a mask as well has been noted above and is still
    // returned.
    if (!IsIcnsAlphaMask(element.Type())) return element;
  }
  return std::nullopt;
}

std::optional<IcnsElement> IcnsContainer::FindMask(std::string_view type) {
  // Masks that NextImage has passed are in the list already.
  nextUnsearched_ = std::max(nextUnsearched_, nextElement_);
  while (!KnownMask(type)) {
    if (nextUnsearched_ >= fileLength_) return std::nullopt;
    const IcnsElement element = ReadElementHeader(nextUnsearched_);
    if (HoldsIcnsMask(element.Type()) && !KnownMask(element.Type())) masks_.push_back(element);
    nextUnsearched_ = element.End();
  }
  return *KnownMask(type);
}

IcnsElement* IcnsContainer::KnownMask(std::string_view type) {
  const auto mask = std::ranges::find(masks_, type, &IcnsElement::Type);
  return mask == masks_.end() ? nullptr : &*mask;
}

IcnsElement IcnsContainer::ReadElementHeader(uint64_t offset) {
  const Bytes header = ReadAt(offset, kHeaderSize);
  const uint32_t length = LoadBE<uint32_t>(&header[4]);
  // A shorter length would wrap the size below. A header at 8 with length 1032 gives data at 16,
  // size 1024 and the next element at 1040.
  Require(length >= kHeaderSize, eQUORErrorInvalidHeader);
  IcnsElement element = {.offset = offset + kHeaderSize, .size = length - kHeaderSize};
  std::copy_n(header.begin(), element.type.size(), element.type.begin());
  return element;
}

Bytes IcnsContainer::Read(const IcnsElement& element, uint32_t start, uint32_t count) {
  // Added in 64 bits, a large start and count cannot wrap around and pass.
  Require(uint64_t{start} + count <= element.size, eQUORErrorEndOfData);
  return ReadAt(element.offset + start, count);
}

Bytes IcnsContainer::ReadAt(uint64_t offset, uint32_t count) {
  // A seek or an allocation that failed left us unsure of where the stream stands, and one that
  // succeeds from the start finds out.
  if (!position_) {
    Require(start_.has_value(), eQUORErrorEndOfData);
    Require(stream_.SeekTo(*start_), eQUORErrorReadFailed);
    position_ = 0;
  }
  // The position stays unknown until the read is through, so a throw in between makes the next
  // call begin from start_.
  const uint64_t from = *std::exchange(position_, std::nullopt);
  if (offset != from) {
    // The unsigned difference wraps for a step back, and the cast restores its sign: from 40 to 8
    // gives -32.
    Require(stream_.Seek(static_cast<int64_t>(offset - from), eQUORSeekFromCurrent),
            eQUORErrorReadFailed);
  }
  Bytes bytes = stream_.ReadUpTo(count);
  // Noted before the check, since the position after a short read is known.
  position_ = offset + bytes.size();
  Require(bytes.size() == count, eQUORErrorEndOfData);
  return bytes;
}

}  // namespace QUOR::Impl
