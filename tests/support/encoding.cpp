/*
 * Hands an image to the library's encoder: first its description, then its pixels, and at the end
 * the written file is taken out. The pixels are normally lent as a read-only copy that ends at an
 * unreadable page, so an encoder that writes to its input, or reads past that page's start,
 * crashes on the spot.
 */
#include "support/encoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace QUOR::Test {

namespace {
bool isGuarding = true;
}  // namespace

// One switch for the whole process, without a lock. It affects only objects made afterwards.
void ReadOnlyPixels::Guard(bool guard) { isGuarding = guard; }

ReadOnlyPixels::ReadOnlyPixels(ByteSpan bytes, size_t alignment) {
  if (!isGuarding) {
    // No copy is made here, so the caller's bytes must outlive the object.
    data_ = bytes.data();
    return;
  }
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Aligned, the pixels may end up to alignment - 1 bytes before the guard page.
  const size_t held = (bytes.size() + alignment - 1) / alignment * alignment;
  // With pages of 4096, 5000 bytes aligned to 16 hold 5008, which takes 2 pages and a third as
  // guard; the pixels start at 8192 - 5008 = 3184.
  const size_t dataPages = (held + page - 1) / page;
  mappedBytes_ = (dataPages + 1) * page;
  pages_ = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages_ == MAP_FAILED) throw std::bad_alloc();
  auto* guard = static_cast<uint8_t*>(pages_) + dataPages * page;
  auto* start = guard - held;
  if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
  // Only after the copy, which needs to write here.
  mprotect(pages_, dataPages * page, PROT_READ);
  mprotect(guard, page, PROT_NONE);
  data_ = start;
}

ReadOnlyPixels::~ReadOnlyPixels() {
  if (pages_ != nullptr) munmap(pages_, mappedBytes_);
}

void Encoding::Describe(const Image& image) const {
  Check(QUOREncoderSetImageSize(*this, image.size));
  Check(QUOREncoderSetCommonColorBitDepth(*this, image.bitDepth));
  Check(QUOREncoderSetPixelPartInfoBigFilesSupported(*this, 0, image.componentCount,
                                                     image.order.data(), image.bitsPerPixel,
                                                     image.rowBytes, image.bytes.size()));
}

void Encoding::Describe(const Image& image, QUORColorSpace colorSpace) const {
  Check(QUOREncoderSetColorSpace(*this, colorSpace));
  // Four components are taken to include alpha only in RGB; in another color space they are all
  // colors, and alpha makes a fifth.
  if ((colorSpace == eQUORColorSpaceRGB && image.componentCount == 4) ||
      (colorSpace == eQUORColorSpaceGrey && image.componentCount == 2) ||
      image.componentCount == 5) {
    Check(QUOREncoderSetTransparencyType(*this, eQUORTransparencyAlpha));
  }
  Describe(image);
}

void Encoding::Write(const Image& image) const {
  const ReadOnlyPixels pixels(image.bytes);
  const void* buffer = pixels.data();
  Check(QUOREncoderWritePixelPartBuffers(*this, &buffer, 1));
}

ByteVector Encoding::Close() {
  // The encoder goes first, so that whatever it writes on its way out is in the bytes. Nothing can
  // be encoded after this.
  encoder_.reset();
  return std::move(file_.written);
}

}  // namespace QUOR::Test
