#pragma once

#include <optional>
#include <string_view>

#include "core/input_stream.h"

namespace QUOR::Impl {

struct IcnsElement {
  std::string_view Type() const { return {type.data(), type.size()}; }
  uint64_t End() const { return offset + size; }

  std::array<char, 4> type{};
  uint64_t offset = 0;  // Of its data.
  uint32_t size = 0;    // Of its data.
};

// The elements of an icns file. It seeks relative to where the stream stood at first, and after a
// failure from the start of the file, where the stream can tell its position.
class IcnsContainer {
 public:
  explicit IcnsContainer(InputStream& stream);

  // The next element that is not just a mask, if there is one.
  std::optional<IcnsElement> NextImage();

  // The last element of this type that NextImage has come to, or else the first one ahead.
  std::optional<IcnsElement> FindMask(std::string_view type);

  // Throws eQUORErrorEndOfData unless both the element and the stream have these bytes.
  Bytes Read(const IcnsElement& element, uint32_t start, uint32_t count);

 private:
  IcnsElement ReadElementHeader(uint64_t offset);
  Bytes ReadAt(uint64_t offset, uint32_t count);
  IcnsElement* KnownMask(std::string_view type);

  InputStream& stream_;
  uint32_t fileLength_ = 0;
  std::optional<uint64_t> start_;     // The stream's position at the start of the file.
  std::optional<uint64_t> position_;  // Of the stream, from the start of the file.
  uint64_t nextElement_;              // For NextImage.
  uint64_t nextUnsearched_;           // For FindMask, which thus looks at no element twice.
  Vector<IcnsElement> masks_;         // At most one of a type.
};

}  // namespace QUOR::Impl
