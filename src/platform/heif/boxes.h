#pragma once

// The boxes of an ISO base media file, as HEIF and AVIF keep their items in them, read from memory.
// A box that is cut short throws eQUORErrorFailed.

#include "base/byte_reader.h"

namespace QUOR::Impl {

constexpr size_t kBoxTypeSize = 4;
constexpr size_t kBoxHeaderSize = 8;

struct Box {
  bool Is(std::string_view name) const { return StartsWith(type, name); }

  ByteView type;
  ByteReader body{{}, eQUORErrorFailed};
};

Box ReadBox(ByteReader& in);

// The body of the first box of that type; empty if there is none.
ByteReader FindBox(ByteReader in, std::string_view type);

struct FullBoxHeader {
  explicit FullBoxHeader(ByteReader& in) : word(in.U32BE()) {}
  uint32_t Version() const { return word >> 24; }
  bool HasFirstFlag() const { return (word & 1) != 0; }

  uint32_t word;
};

// Identifiers and counts grew to 32 bits in later versions of their boxes.
inline uint32_t ReadNumber(ByteReader& in, bool isWide) { return isWide ? in.U32BE() : in.U16BE(); }

// Of the body of `meta`, past its full box header.
uint32_t FindPrimaryItemId(const ByteReader& meta);

// Empty if there is no such item.
ByteView FindItemType(ByteReader iinf, uint32_t item);

// Those of the item's properties in `iprp` that are kept, in their order.
Vector<Box> FindProperties(const ByteReader& iprp, uint32_t item);

}  // namespace QUOR::Impl
