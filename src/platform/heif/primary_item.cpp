#include "platform/heif/primary_item.h"

#include "base/byte_reader.h"
#include "platform/heif/container_orientation.h"

namespace QUOR::Impl {
namespace {

constexpr size_t kTypeSize = 4;
constexpr size_t kBoxHeaderSize = 8;

struct Box {
  bool Is(std::string_view name) const { return StartsWith(type, name); }

  ByteView type;
  ByteReader body{{}, eQUORErrorFailed};
};

Box ReadBox(ByteReader& in) {
  constexpr uint32_t kToTheEnd = 0;
  constexpr uint32_t kLongSize = 1;
  const size_t available = in.Remaining();
  uint64_t size = in.U32BE();
  const ByteView type = in.Take(kTypeSize);
  if (size == kToTheEnd) {
    size = available;
  } else if (size == kLongSize) {
    size = in.U64BE();
  }
  // A size below the header's wraps around, and is refused as too large.
  return {type, ByteReader(in.Take(size - (available - in.Remaining())), eQUORErrorFailed)};
}

// The body of the first box of that type; empty if there is none.
ByteReader FindBox(ByteReader in, std::string_view type) {
  while (in.Remaining() >= kBoxHeaderSize) {
    if (const Box box = ReadBox(in); box.Is(type)) return box.body;
  }
  return Box().body;
}

struct FullBoxHeader {
  explicit FullBoxHeader(ByteReader& in) : word(in.U32BE()) {}
  uint32_t Version() const { return word >> 24; }
  bool HasFirstFlag() const { return (word & 1) != 0; }

  uint32_t word;
};

// Identifiers and counts grew to 32 bits in later versions of their boxes.
uint32_t ReadNumber(ByteReader& in, bool isWide) { return isWide ? in.U32BE() : in.U16BE(); }

// Empty if there is no such item.
ByteView FindItemType(ByteReader iinf, uint32_t item) {
  ReadNumber(iinf, FullBoxHeader(iinf).Version() > 0);  // The count.
  while (iinf.Remaining() >= kBoxHeaderSize) {
    ByteReader infe = ReadBox(iinf).body;
    if (ReadNumber(infe, FullBoxHeader(infe).Version() > 2) != item) continue;
    infe.U16BE();  // The protection index.
    return infe.Take(kTypeSize);
  }
  return {};
}

Vector<Box> FindProperties(const ByteReader& iprp, uint32_t item) {
  Vector<Box> all;
  for (ByteReader ipco = FindBox(iprp, "ipco"); ipco.Remaining() >= kBoxHeaderSize;) {
    all.push_back(ReadBox(ipco));
  }

  Vector<Box> properties;
  ByteReader ipma = FindBox(iprp, "ipma");
  const FullBoxHeader header(ipma);
  for (uint32_t entries = ipma.U32BE(); entries > 0 && properties.empty(); --entries) {
    const bool isOurs = ReadNumber(ipma, header.Version() > 0) == item;
    for (uint32_t count = ipma.U8(); count > 0; --count) {
      // Counted from 1, below a bit that says "essential".
      const uint32_t number = header.HasFirstFlag() ? ipma.U16BE() & 0x7FFF : ipma.U8() & 0x7F;
      if (isOurs && number > 0 && number <= all.size()) properties.push_back(all[number - 1]);
    }
  }
  return properties;
}

}  // namespace

PrimaryItem FindPrimaryItem(ByteView file) {
  ByteReader meta = FindBox(ByteReader(file, eQUORErrorFailed), "meta");
  meta.Skip(sizeof(FullBoxHeader));
  ByteReader pitm = FindBox(meta, "pitm");
  const uint32_t id = ReadNumber(pitm, FullBoxHeader(pitm).Version() > 0);

  const ByteView type = FindItemType(FindBox(meta, "iinf"), id);
  PrimaryItem item = {.exists = !type.empty(), .isHevc = StartsWith(type, "hvc1")};
  for (Box& property : FindProperties(FindBox(meta, "iprp"), id)) {
    if (property.Is("irot")) {
      item.transform = Composed(item.transform, ContainerRotation(property.body.U8()));
    }
    if (property.Is("imir"))
      item.transform = Composed(item.transform, ContainerMirror(property.body.U8()));
  }
  return item;
}

}  // namespace QUOR::Impl
