/*
 * Runs the engine's encoder with its output collected in memory. Constructing an EngineEncoding
 * initializes the engine, creates the encoder with callbacks that append to the object's own file,
 * and applies the options; Encode then describes an image and codes it. The first failure at any
 * of these steps stays in status and stops later Encode calls, while EncodeWithEngine turns it
 * into an exception.
 */
#pragma once

// Encoding through the engine's entry points.

#include <ostream>

#include "base/owned.h"
#include "formats/jpeg/engine.h"
#include "support/image.h"

namespace QUOR::Test {

// The parameters and inputKind are used when the encoder is created, threadCount, alternate and
// clipping are set as options afterwards, and format goes into the description of the image.
struct EngineSettings {
  GXJPEGEncodeParameters parameters = {.qualityLevel = eGXJPEGQualityDefault};
  GXJPEGColorFormat format = eGXJPEGColorRGB;
  GXJPEGInputKind inputKind = eGXJPEGInputPixels;
  uint32_t threadCount = 3;
  bool alternate = false;
  bool clipping = false;
};

// Settings that differ only in inputKind or threadCount print alike.
inline std::ostream& operator<<(std::ostream& out, const EngineSettings& settings) {
  return out << "level " << settings.parameters.qualityLevel << ", mode "
             << settings.parameters.mode << ", method " << settings.parameters.method << ", format "
             << settings.format << (settings.alternate ? ", alternate" : "")
             << (settings.clipping ? ", clipping" : "");
}

// The callbacks hold this object's address, so it must stay where it was constructed for as long
// as its encoder may write.
class EngineEncoding {
 public:
  explicit EngineEncoding(const EngineSettings& settings) : format_(settings.format) {
    Impl::InitializeJpegEngine();
    // Captures nothing, so that it converts to a plain function pointer; the object comes back
    // through the context. The bytes are appended even when the answer is a refusal.
    const auto append = [](void* self, const uint8_t* data, uint32_t count, uint32_t*) {
      auto& encoding = *static_cast<EngineEncoding*>(self);
      encoding.file.insert(encoding.file.end(), data, data + count);
      return encoding.acceptsBytes;
    };
    const auto flush = [](void* self) {
      auto& encoding = *static_cast<EngineEncoding*>(self);
      encoding.flushedAt.push_back(encoding.file.size());
    };
    const GXJPEGOutputCallbacks callbacks = {.context = this, .write = append, .flush = flush};
    GXJPEGEncoder* encoder = nullptr;
    status = GXJPEGEncoderCreate(&callbacks, &settings.parameters, &encoder, settings.inputKind);
    // Leaves encoder_ empty, so the conversion to GXJPEGEncoder* then gives null.
    if (status != eGXJPEGErrorNone) return;
    encoder_.reset(encoder);

    GXJPEGEncodeOptions options;
    // Read first, so that the options not set here keep the engine's values.
    GXJPEGEncoderGetOptions(encoder, &options);
    options.threadCount = settings.threadCount;
    options.alternateSimdPath = settings.alternate;
    options.useClipping = settings.clipping;
    FillWorkerFunctionTable(&options.scheduler, GXThreading::WorkerKind::kPool);
    status = GXJPEGEncoderSetOptions(encoder, &options);
  }

  operator GXJPEGEncoder*() const { return encoder_.get(); }

  // The casts keep 16 bits of each dimension: a width of 65536 would become 0.
  GXJPEGImageDescription Describe(const Image& image) const {
    return {static_cast<uint16_t>(image.size.width), static_cast<uint16_t>(image.size.height),
            static_cast<uint8_t>(image.componentCount), format_};
  }

  // Describes interleaved samples: with 24 bits per pixel the column stride is 3, and a component
  // whose order is 2 starts at byte 2. The planes point into the image, which must outlive their
  // use.
  static GXJPEGPlaneDescriptor Planes(const Image& image) {
    GXJPEGPlaneDescriptor planes = {.columnStride = image.bitsPerPixel / 8,
                                    .rowStride = static_cast<int64_t>(image.rowBytes),
                                    .planeCount = static_cast<uint8_t>(image.componentCount)};
    for (uint32_t c = 0; c < image.componentCount; ++c) {
      planes.planes[c] = const_cast<uint8_t*>(image.Row(0)) + image.order[c];
    }
    return planes;
  }

  // Answers with the first failure since creation.
  GXJPEGError Encode(const GXJPEGImageDescription& image, const GXJPEGPlaneDescriptor& planes) {
    if (status == eGXJPEGErrorNone) status = GXJPEGEncoderEncodeFromBuffer(*this, &image, &planes);
    return status;
  }
  GXJPEGError Encode(const Image& image) { return Encode(Describe(image), Planes(image)); }

  GXJPEGError status;
  ByteVector file;
  // Set to false to have the write callback report failure.
  bool acceptsBytes = true;
  // The size of the file at each flush, in order.
  std::vector<size_t> flushedAt;

 private:
  GXJPEGColorFormat format_;
  // Declared last and so destroyed first, while the members that its callbacks write to still
  // exist.
  Impl::Owned<GXJPEGEncoder, GXJPEGEncoderDestroy> encoder_;
};

inline ByteVector EncodeWithEngine(const Image& image, const EngineSettings& settings) {
  EngineEncoding encoding(settings);
  const GXJPEGError status = encoding.Encode(image);
  if (status != eGXJPEGErrorNone) throw std::runtime_error("status " + std::to_string(status));
  // A member is not moved implicitly on return, so without the move the file would be copied.
  return std::move(encoding.file);
}

}  // namespace QUOR::Test
