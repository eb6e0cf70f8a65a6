#include "formats/gif/lzw_decoder.h"

#include <algorithm>

#include "base/byte_order.h"

namespace QUOR::Impl {

using Gif::kCodeCount;
using Gif::kMaxCodeBits;

namespace {

// While the table grows, a code names a string already there or the one being added.
inline void RequireStringSoFar(uint32_t code, uint32_t nextCode) {
  Require(code <= nextCode, eQUORErrorInvalidValue);
}

// The first code after a clear, and every code once the table is full, adds nothing, so it must
// name a string already there.
inline void RequireStringInTable(uint32_t code, uint32_t nextCode) {
  Require(code < std::min(nextCode, kCodeCount), eQUORErrorInvalidValue);
}

}  // namespace

void LzwDecoder::Start() {
  rootBits_ = parser_.Frame().rootBits;
  rowWidth_ = parser_.Frame().size.width;
  const uint32_t rootCount = 1u << rootBits_;
  state_ = {.codeBits = rootBits_ + 1, .nextCode = rootCount + 2};
  ended_ = false;
  begin_ = end_ = 0;

  // Each code adds one pixel to a string at most, so none is longer than there are codes.
  const size_t room = rowWidth_ + kCodeCount + kChunk;
  if (pixels_.size() < room) pixels_ = Buffer<uint8_t>(room);
  if (strings_.empty()) strings_ = Buffer<String>(kCodeCount);
  for (uint32_t code = 0; code < rootCount; ++code) {
    const auto index = static_cast<uint8_t>(code);
    strings_[code] = {.tail = index, .length = 1, .first = index};
  }
}

const uint8_t* LzwDecoder::DecodeRow() {
  if (end_ - begin_ < rowWidth_) {
    end_ -= begin_;
    std::memmove(pixels_.data(), pixels_.data() + std::exchange(begin_, 0), end_);
    DecodeUpTo(rowWidth_);
    Require(end_ >= rowWidth_, eQUORErrorInvalidValue);
  }
  return pixels_.data() + std::exchange(begin_, begin_ + rowWidth_);
}

// Keeps the bytes that hold unread bits, appends the next sub-block, and answers the new bit count.
uint32_t LzwDecoder::Refill(uint32_t bitPosition, uint32_t bitCount) {
  const ByteView block = parser_.ReadSubBlock();
  Require(!block.empty(), eQUORErrorInvalidValue);
  const uint32_t kept = bitCount / 8 - bitPosition / 8;
  std::memmove(input_.data(), input_.data() + bitPosition / 8, kept);
  std::ranges::copy(block, input_.begin() + kept);
  return 8 * (kept + static_cast<uint32_t>(block.size()));
}

inline uint32_t LzwDecoder::ReadCode(State& state) {
  while (state.bitPosition + state.codeBits > state.bitCount) [[unlikely]] {
      state.bitCount = Refill(state.bitPosition, state.bitCount);
      state.bitPosition %= 8;
    }
  const uint32_t bits = LoadLE<uint32_t>(&input_[state.bitPosition / 8]) >> state.bitPosition % 8;
  state.bitPosition += state.codeBits;
  return bits & ((1u << state.codeBits) - 1);
}

void LzwDecoder::DecodeUpTo(size_t wanted) {
  if (ended_) return;
  const uint32_t clearCode = 1u << rootBits_;
  const uint32_t endCode = clearCode + 1;
  String* const strings = strings_.data();
  uint8_t* const pixels = pixels_.data();
  State state = state_;
  size_t end = end_;

  while (end < wanted) {
    const uint32_t code = ReadCode(state);
    if (code == clearCode) {
      state.codeBits = rootBits_ + 1;
      state.nextCode = endCode + 1;
      state.previousCode = kNoCode;
      continue;
    }
    if (code == endCode) {
      pixels[end++] = 0;  // An image that is one pixel short still passes.
      ended_ = true;
      break;
    }

    if (state.previousCode != kNoCode && state.nextCode < kCodeCount) {
      // The new string is the previous one and the first pixel of this one, which may be itself.
      RequireStringSoFar(code, state.nextCode);
      const String& previous = strings[state.previousCode];
      String& added = strings[state.nextCode];
      added.first = previous.first;
      const uint64_t pixel = strings[code].first;
      const uint32_t filled = previous.length % kChunk;
      added.tail = (filled == 0 ? 0 : previous.tail) | pixel << 8 * filled;
      added.head = filled == 0 ? static_cast<uint16_t>(state.previousCode) : previous.head;
      added.length = previous.length + 1;
      if (++state.nextCode == 1u << state.codeBits && state.codeBits < kMaxCodeBits) {
        ++state.codeBits;
      }
    } else {
      RequireStringInTable(code, state.nextCode);
    }
    state.previousCode = code;

    const String* string = &strings[code];
    const size_t length = string->length;
    for (size_t at = (length - 1) / kChunk * kChunk;; at -= kChunk) {
      StoreLE<uint64_t>(pixels + end + at, string->tail);
      if (at == 0) break;
      string = &strings[string->head];
    }
    end += length;
  }
  state_ = state;
  end_ = end;
}

}  // namespace QUOR::Impl
