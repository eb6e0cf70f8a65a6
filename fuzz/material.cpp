/*
 * Lays out sample memory so that stray reads and writes fault, and reads a JPEG table block and
 * its MCU size from raw payload bytes.
 */
#include "material.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include "base/checked.h"
#include "checks.h"

namespace QUOR::Fuzz {
namespace {

constexpr size_t kPageBytes = 4096;

}  // namespace

// The extra byte keeps at least one poisoned byte in front of the data: 4096 bytes take two
// readable pages and start at offset 4096, while 100 start at 3996.
ReadOnlyBytes::ReadOnlyBytes(ByteSpan pattern, size_t size)
    : readableBytes_(Impl::RoundUp(size + 1, kPageBytes)),
      pages_(
          static_cast<uint8_t*>(mmap(nullptr, readableBytes_ + kPageBytes, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))),
      data_(pages_ + readableBytes_ - size) {
  if (pages_ == MAP_FAILED) Fail("no memory for the pixels");
  for (size_t done = 0; done < size && !pattern.empty(); done += pattern.size()) {
    std::copy_n(pattern.begin(), std::min(pattern.size(), size - done), data_ + done);
  }
  // Only now, since the copy above needs to write.
  mprotect(pages_, readableBytes_, PROT_READ);
  mprotect(pages_ + readableBytes_, kPageBytes, PROT_NONE);
  ASAN_POISON_MEMORY_REGION(pages_, data_ - pages_);
}

ReadOnlyBytes::~ReadOnlyBytes() {
  // The poison must go before the pages do, or it would hit whatever is mapped there next.
  ASAN_UNPOISON_MEMORY_REGION(pages_, data_ - pages_);
  munmap(pages_, readableBytes_ + kPageBytes);
}

Material::Material(ByteSpan payload)
    : samples(payload.size() > sizeof tables ? payload.subspan(sizeof tables) : payload) {
  std::copy_n(payload.begin(), std::min(payload.size(), sizeof tables),
              reinterpret_cast<uint8_t*>(&tables));
}

McuSize::McuSize(const GXJPEGQuantizationInfo& frame) {
  // The count comes from the payload and may exceed the table array.
  for (size_t c = 0; c < std::min<size_t>(frame.componentCount, std::size(frame.tables)); ++c) {
    width = std::max(width, 8u * frame.horizontalSampling[c]);
    height = std::max(height, 8u * frame.verticalSampling[c]);
  }
}

}  // namespace QUOR::Fuzz
