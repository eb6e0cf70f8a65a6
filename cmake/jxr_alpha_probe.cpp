// Run when the project is configured: prints "forgets" where this jxrlib, after coding interleaved
// alpha, releases all of its second coding context but the block itself, and that block is the one
// the encoder would find and free. Any other answer leaves the block to jxrlib.

#include <cstdio>
#include <cstdlib>

#include "formats/jxr/jxr_alpha_context.h"

#define __ANSI__
#include <JXRGlue.h>

// Every block that the program holds, taken as the C library hands it out.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {

constexpr size_t kSlots = 1 << 16;
// Far more than the program takes: a 16 x 16 image costs jxrlib a few hundred blocks.
void* held[kSlots];
void* const kLet = &held;  // Marks a slot whose block went back, so that searches go past it.

size_t SlotOf(const void* block) { return (reinterpret_cast<uintptr_t>(block) >> 4) % kSlots; }

void Hold(void* block) {
  if (block == nullptr) return;
  size_t i = SlotOf(block);
  while (held[i] != nullptr && held[i] != kLet) i = (i + 1) % kSlots;
  held[i] = block;
}

void** Find(const void* block) {
  for (size_t i = SlotOf(block); held[i] != nullptr; i = (i + 1) % kSlots) {
    if (held[i] == block) return &held[i];
  }
  return nullptr;
}

void Let(void* block) {
  if (void** slot = block == nullptr ? nullptr : Find(block)) *slot = kLet;
}

}  // namespace

extern "C" void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  Hold(block);
  return block;
}
extern "C" void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  Hold(block);
  return block;
}
extern "C" void* realloc(void* block, size_t size) {
  Let(block);
  void* moved = __libc_realloc(block, size);
  Hold(moved);
  return moved;
}
extern "C" void free(void* block) {
  Let(block);
  __libc_free(block);
}

int main() {
  constexpr int kSide = 16;
  static unsigned char file[1 << 16];
  static unsigned char pixels[kSide * kSide * 4];
  WMPStream* stream = nullptr;
  PKCodecFactory* factory = nullptr;
  void* codec = nullptr;
  if (Failed(CreateWS_Memory(&stream, file, sizeof file)) ||
      Failed(PKCreateCodecFactory(&factory, WMP_SDK_VERSION)) ||
      Failed(factory->CreateCodec(&IID_PKImageWmpEncode, &codec))) {
    return EXIT_FAILURE;
  }
  auto* encoder = static_cast<PKImageEncode*>(codec);
  CWMIStrCodecParam parameters = {};
  parameters.uiDefaultQPIndex = 1;
  parameters.uiDefaultQPIndexAlpha = 1;
  parameters.cfColorFormat = YUV_444;
  parameters.bdBitDepth = BD_LONG;
  parameters.olOverlap = OL_ONE;
  parameters.bfBitstreamFormat = SPATIAL;
  parameters.sbSubband = SB_ALL;
  if (Failed(encoder->Initialize(encoder, stream, &parameters, sizeof parameters))) {
    return EXIT_FAILURE;
  }
  encoder->WMP.wmiSCP.uAlphaMode = 3;  // Interleaved.
  encoder->WMP.wmiSCP.bUnscaledArith = 1;
  if (Failed(encoder->SetPixelFormat(encoder, GUID_PKPixelFormat32bppBGRA)) ||
      Failed(encoder->SetSize(encoder, kSide, kSide)) ||
      Failed(encoder->WritePixelsBandedBegin(encoder, nullptr)) ||
      Failed(encoder->WritePixelsBanded(encoder, kSide, pixels, kSide * 4, 1))) {
    return EXIT_FAILURE;
  }
  uint8_t* const second = QUOR::Impl::JXRAlphaContext::FindSecond(encoder->WMP.ctxSC);
  if (Failed(encoder->WritePixelsBandedEnd(encoder))) return EXIT_FAILURE;
  encoder->Release(&encoder);  // Which closes the stream too.
  factory->Release(&factory);
  // A block that went back to the C library, or was taken again since, no longer begins as a
  // context.
  const bool forgets = second != nullptr && Find(second) != nullptr &&
                       QUOR::Impl::JXRAlphaContext::IsContext(second);
  std::puts(forgets ? "forgets" : "releases");
  return EXIT_SUCCESS;
}
