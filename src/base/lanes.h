#pragma once

// The vector operations of SSE2 and AVX2 under one set of names, so that a kernel is written once,
// as a template over `Lanes`, and gives the same bits at either width.
//
// The Avx2 instance belongs in a file named *_avx2.cpp. Whatever such a file compiles without
// inlining must have Avx2 in its name or internal linkage, or the linker could pick that copy for
// callers on any processor; a test looks for such leaks.
//
// Interleaving, packing and byte shifts work within each 128-bit half of an AVX2 vector.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace QUOR::Impl {

#define QUOR_LANE_OP [[gnu::always_inline]] static inline

// clang-format off
#define QUOR_LANE_BINARY(Name, intrinsic) QUOR_LANE_OP V Name(V a, V b) { return intrinsic(a, b); }
#define QUOR_LANE_SHIFT(Name, intrinsic) QUOR_LANE_OP V Name(V a, int n) { return intrinsic(a, n); }

#define QUOR_LANE_OPS(mm, si)                                                                   \
  static constexpr size_t kBytes = sizeof(V);                                                   \
  QUOR_LANE_OP V Load(const void* from) { return mm##_loadu_##si(static_cast<const V*>(from)); } \
  QUOR_LANE_OP void Store(void* to, V a) { mm##_storeu_##si(static_cast<V*>(to), a); }          \
  QUOR_LANE_OP V Zero() { return mm##_setzero_##si(); }                                         \
  QUOR_LANE_OP V Set8(int value) { return mm##_set1_epi8(static_cast<char>(value)); }           \
  QUOR_LANE_OP V Set16(int value) { return mm##_set1_epi16(static_cast<int16_t>(value)); }      \
  QUOR_LANE_OP V Set32(int32_t value) { return mm##_set1_epi32(value); }                        \
  QUOR_LANE_OP uint32_t SignMask8(V a) { return static_cast<uint32_t>(mm##_movemask_epi8(a)); } \
  QUOR_LANE_BINARY(And, mm##_and_##si)                                                          \
  QUOR_LANE_BINARY(AndNot, mm##_andnot_##si) /* ~a & b */                                       \
  QUOR_LANE_BINARY(Or, mm##_or_##si)                                                            \
  QUOR_LANE_BINARY(Xor, mm##_xor_##si)                                                          \
  QUOR_LANE_BINARY(Add16, mm##_add_epi16)                                                       \
  QUOR_LANE_BINARY(Add32, mm##_add_epi32)                                                       \
  QUOR_LANE_BINARY(Subtract16, mm##_sub_epi16)                                                  \
  QUOR_LANE_BINARY(Subtract32, mm##_sub_epi32)                                                  \
  QUOR_LANE_BINARY(SubtractSaturated16, mm##_subs_epi16)                                        \
  QUOR_LANE_BINARY(MultiplyLow16, mm##_mullo_epi16)                                             \
  QUOR_LANE_BINARY(MultiplyHigh16, mm##_mulhi_epi16)                                            \
  QUOR_LANE_BINARY(MultiplyHighUnsigned16, mm##_mulhi_epu16)                                    \
  QUOR_LANE_BINARY(MultiplyAdd16, mm##_madd_epi16)                                              \
  QUOR_LANE_BINARY(Min16, mm##_min_epi16)                                                       \
  QUOR_LANE_BINARY(Max16, mm##_max_epi16)                                                       \
  QUOR_LANE_BINARY(Equal8, mm##_cmpeq_epi8)                                                     \
  QUOR_LANE_BINARY(Equal16, mm##_cmpeq_epi16)                                                   \
  QUOR_LANE_BINARY(Greater16, mm##_cmpgt_epi16)                                                 \
  QUOR_LANE_BINARY(InterleaveLow8, mm##_unpacklo_epi8)                                          \
  QUOR_LANE_BINARY(InterleaveHigh8, mm##_unpackhi_epi8)                                         \
  QUOR_LANE_BINARY(InterleaveLow16, mm##_unpacklo_epi16)                                        \
  QUOR_LANE_BINARY(InterleaveHigh16, mm##_unpackhi_epi16)                                       \
  QUOR_LANE_BINARY(InterleaveLow32, mm##_unpacklo_epi32)                                        \
  QUOR_LANE_BINARY(InterleaveHigh32, mm##_unpackhi_epi32)                                       \
  QUOR_LANE_BINARY(InterleaveLow64, mm##_unpacklo_epi64)                                        \
  QUOR_LANE_BINARY(InterleaveHigh64, mm##_unpackhi_epi64)                                       \
  QUOR_LANE_BINARY(PackSigned16, mm##_packs_epi16)                                              \
  QUOR_LANE_BINARY(PackUnsigned16, mm##_packus_epi16)                                           \
  QUOR_LANE_BINARY(PackSigned32, mm##_packs_epi32)                                              \
  QUOR_LANE_SHIFT(ShiftLeft16, mm##_slli_epi16)                                                 \
  QUOR_LANE_SHIFT(ShiftRight16, mm##_srai_epi16)                                                \
  QUOR_LANE_SHIFT(ShiftRight32, mm##_srai_epi32)                                                \
  QUOR_LANE_SHIFT(ShiftRightUnsigned16, mm##_srli_epi16)
// clang-format on

struct Sse2 {
  using V = __m128i;
  QUOR_LANE_OPS(_mm, si128)

  // Loads and stores the 128-bit halves `stride` bytes apart; there is only one here.
  QUOR_LANE_OP V LoadHalves(const void* from, ptrdiff_t /*stride*/) { return Load(from); }
  QUOR_LANE_OP void StoreHalves(void* to, ptrdiff_t /*stride*/, V a) { Store(to, a); }

  // Half a vector of bytes, each in a 16-bit lane.
  QUOR_LANE_OP V LoadWidened8(const void* from) {
    return InterleaveLow8(_mm_loadl_epi64(static_cast<const V*>(from)), Zero());
  }

  // The bytes 0, 3, 6 and so on of three vectors. Each round moves byte i to 2 i mod 47, so four
  // move 3 i to i.
  QUOR_LANE_OP V LoadEveryThirdByte(const uint8_t* from) {
    V a = Load(from), b = Load(from + 16), c = Load(from + 32);
    for (int round = 0; round < 4; ++round) {
      const V first = InterleaveLow8(a, InterleaveHigh64(b, b));
      const V second = InterleaveLow8(InterleaveHigh64(a, a), c);
      c = InterleaveLow8(b, InterleaveHigh64(c, c));
      a = first;
      b = second;
    }
    return a;
  }
};

#ifdef __AVX2__
struct Avx2 {
  using V = __m256i;
  QUOR_LANE_OPS(_mm256, si256)

  QUOR_LANE_OP V LoadHalves(const void* from, ptrdiff_t stride) {
    return _mm256_set_m128i(Sse2::Load(static_cast<const char*>(from) + stride), Sse2::Load(from));
  }
  QUOR_LANE_OP void StoreHalves(void* to, ptrdiff_t stride, V a) {
    Sse2::Store(to, _mm256_castsi256_si128(a));
    Sse2::Store(static_cast<char*>(to) + stride, _mm256_extracti128_si256(a, 1));
  }

  QUOR_LANE_OP V LoadWidened8(const void* from) { return _mm256_cvtepu8_epi16(Sse2::Load(from)); }

  QUOR_LANE_OP V LoadEveryThirdByte(const uint8_t* from) {
    // Byte 3 i lies at 3 i mod 16 of one of the three parts, so they can be overlaid, then sorted.
    const V thirds =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
    const V order = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13));
    V overlaid = LoadHalves(from, 48);
    overlaid = _mm256_blendv_epi8(overlaid, LoadHalves(from + 16, 48), Equal8(thirds, Set8(2)));
    overlaid = _mm256_blendv_epi8(overlaid, LoadHalves(from + 32, 48), Equal8(thirds, Set8(1)));
    return _mm256_shuffle_epi8(overlaid, order);
  }
};
#else
struct Avx2;
#endif

// Transposes the 8 x 8 matrix of 16-bit values in each 128-bit half of `rows`.
template <class Lanes>
[[gnu::always_inline]] inline void Transpose8x8(typename Lanes::V (&rows)[8]) {
  typename Lanes::V pairs[8];
  typename Lanes::V quads[8];
  for (int i = 0; i < 4; ++i) {
    pairs[i] = Lanes::InterleaveLow16(rows[2 * i], rows[2 * i + 1]);
    pairs[i + 4] = Lanes::InterleaveHigh16(rows[2 * i], rows[2 * i + 1]);
  }
  for (int i = 0; i < 4; ++i) {
    quads[i] = Lanes::InterleaveLow32(pairs[2 * i], pairs[2 * i + 1]);
    quads[i + 4] = Lanes::InterleaveHigh32(pairs[2 * i], pairs[2 * i + 1]);
  }
  constexpr int kFirstColumn[4] = {0, 4, 2, 6};
  for (int i = 0; i < 4; ++i) {
    rows[kFirstColumn[i]] = Lanes::InterleaveLow64(quads[2 * i], quads[2 * i + 1]);
    rows[kFirstColumn[i] + 1] = Lanes::InterleaveHigh64(quads[2 * i], quads[2 * i + 1]);
  }
}

}  // namespace QUOR::Impl
