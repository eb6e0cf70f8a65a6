#include "formats/gif/lzw_encoder.h"

#include <algorithm>

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

using namespace Gif;

// The table is cleared a little before it is full, which spares decoders that corner.
constexpr uint32_t kClearAtCode = 4093;

// Eight slots for each string keep collisions rare.
constexpr uint32_t kSlotBits = 15;
constexpr uint32_t kSlotCount = 1 << kSlotBits;

// The stream gets the codes of so many indices at a time. Each takes at most 12 bits; two bytes
// leave ample room for the clear codes, the rest of a sub-block and a store of a whole word.
constexpr size_t kPieceIndices = 16384;
constexpr size_t kPieceBytes = 2 * kPieceIndices;

}  // namespace

inline void LzwEncoder::State::PutCode(uint32_t code) {
  bits |= uint64_t{code} << bitCount;
  bitCount += codeBits;
  StoreLE<uint64_t>(out, bits);
  out += bitCount / 8;
  bits >>= bitCount / 8 * 8;
  bitCount %= 8;
}

inline void LzwEncoder::State::TakeCode() {
  if (nextCode++ == 1u << codeBits) ++codeBits;
}

LzwEncoder::LzwEncoder(OutputStream& stream, uint32_t rootBits)
    : stream_(stream),
      rootBits_(rootBits),
      slots_(kSlotCount),
      coded_(kPieceBytes),
      framed_(kPieceBytes),
      state_{.out = coded_.data(), .codeBits = rootBits + 1} {
  Reset(state_);
}

void LzwEncoder::Encode(ByteView indices) {
  for (size_t done = 0; done < indices.size(); done += kPieceIndices) {
    EncodePiece(indices.subspan(done, std::min(kPieceIndices, indices.size() - done)));
    WriteSubBlocks(kMaxSubBlockBytes);
  }
}

void LzwEncoder::FinishEncode() {
  state_.PutCode(*prefix_);
  state_.TakeCode();  // As the decoder will, which may widen the end code.
  state_.PutCode((1u << rootBits_) + 1);
  if (state_.bitCount > 0) ++state_.out;
  WriteSubBlocks(1);
  stream_.WriteByte(kTerminator);
}

// Sends a clear code and forgets all strings.
inline void LzwEncoder::Reset(State& state) {
  const uint32_t clearCode = 1u << rootBits_;
  state.PutCode(clearCode);
  state.codeBits = rootBits_ + 1;
  state.nextCode = clearCode + 2;
  std::ranges::fill(slots_, 0);
}

void LzwEncoder::EncodePiece(ByteView indices) {
  uint32_t prefix = prefix_.value_or(indices[0]);
  if (!prefix_) indices = indices.subspan(1);
  uint32_t* const slots = slots_.data();
  State state = state_;

  for (const uint32_t index : indices) {
    // Only an exclusive or lies between one lookup and the next; the hash of the index can be
    // worked out ahead.
    const uint32_t key = prefix << 8 | index;
    uint32_t at = prefix ^ HashPixel(index, kSlotBits);
    while (slots[at] >> kMaxCodeBits != key && slots[at] != 0)
      at = (at + kCodeCount + 1) % kSlotCount;
    if (slots[at] != 0) {
      prefix = slots[at] % kCodeCount;
      continue;
    }
    state.PutCode(prefix);
    prefix = index;
    if (state.nextCode < kClearAtCode) {
      slots[at] = key << kMaxCodeBits | state.nextCode;
      state.TakeCode();
    } else {
      Reset(state);
    }
  }
  state_ = state;
  prefix_ = prefix;
}

// Writes the coded bytes for as long as `minimumLength` of them are left.
void LzwEncoder::WriteSubBlocks(size_t minimumLength) {
  ByteView rest(coded_.data(), state_.out);
  uint8_t* to = framed_.data();
  while (rest.size() >= minimumLength) {
    const size_t length = std::min(rest.size(), kMaxSubBlockBytes);
    *to++ = static_cast<uint8_t>(length);
    to = std::copy_n(rest.data(), length, to);
    rest = rest.subspan(length);
  }
  if (to == framed_.data()) return;
  stream_.Write(framed_.data(), to - framed_.data());
  state_.out = std::copy(rest.begin(), rest.end(), coded_.data());
}

}  // namespace QUOR::Impl
