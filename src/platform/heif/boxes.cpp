/*
 * Walks nested boxes in memory. ReadBox moves its reader past one box and returns the body as a
 * reader of its own, on which the other functions build. FindBox works on a copy, so several
 * lookups can start from the same parent.
 */
#include "platform/heif/boxes.h"

namespace QUOR::Impl {

Box ReadBox(ByteReader& in) {
  constexpr uint32_t kToTheEnd = 0;
  constexpr uint32_t kLongSize = 1;
  // Taken before the header is read, to tell its length later: 8 bytes, or 16 with a long size. A
  // size of 24 with a short header leaves a body of 16.
  const size_t available = in.Remaining();
  uint64_t size = in.U32BE();
  const ByteView type = in.Take(kBoxTypeSize);
  if (size == kToTheEnd) {
    size = available;
  } else if (size == kLongSize) {
    size = in.U64BE();
  }
  // A size below the header's wraps around, and is refused as too large.
  return {type, ByteReader(in.Take(size - (available - in.Remaining())), eQUORErrorFailed)};
}

ByteReader FindBox(ByteReader in, std::string_view type) {
  while (in.Remaining() >= kBoxHeaderSize) {
    if (const Box box = ReadBox(in); box.Is(type)) return box.body;
  }
  return Box().body;
}

uint32_t FindPrimaryItemId(const ByteReader& meta) {
  ByteReader pitm = FindBox(meta, "pitm");
  // The argument is evaluated before the call, so the full box header is already consumed when the
  // number is read.
  return ReadNumber(pitm, FullBoxHeader(pitm).Version() > 0);
}

ByteView FindItemType(ByteReader iinf, uint32_t item) {
  ReadNumber(iinf, FullBoxHeader(iinf).Version() > 0);  // The count.
  while (iinf.Remaining() >= kBoxHeaderSize) {
    ByteReader infe = ReadBox(iinf).body;
    if (ReadNumber(infe, FullBoxHeader(infe).Version() > 2) != item) continue;
    infe.U16BE();  // The protection index.
    return infe.Take(kBoxTypeSize);
  }
  return {};
}

Vector<Box> FindProperties(const ByteReader& iprp, uint32_t item) {
  Vector<Box> all;
  // Boxes of every type are kept, because `ipma` refers to them by position.
  for (ByteReader ipco = FindBox(iprp, "ipco"); ipco.Remaining() >= kBoxHeaderSize;) {
    all.push_back(ReadBox(ipco));
  }

  Vector<Box> properties;
  ByteReader ipma = FindBox(iprp, "ipma");
  const FullBoxHeader header(ipma);
  for (uint32_t entries = ipma.U32BE(); entries > 0 && properties.empty(); --entries) {
    const bool isOurs = ReadNumber(ipma, header.Version() > 0) == item;
    // Another item's associations are read too, to reach the next entry. A wide 0x8003 means
    // number 3, which is all[2]; 0 and numbers past the end are passed over.
    for (uint32_t count = ipma.U8(); count > 0; --count) {
      // Counted from 1, below a bit that says "essential".
      const uint32_t number = header.HasFirstFlag() ? ipma.U16BE() & 0x7FFF : ipma.U8() & 0x7F;
      if (isOurs && number > 0 && number <= all.size()) properties.push_back(all[number - 1]);
    }
  }
  return properties;
}

}  // namespace QUOR::Impl
