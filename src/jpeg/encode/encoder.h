#pragma once

// One stream's encoder: the order of calls, and the choice of driver.
//
//   content reader   the caller's rows      -> whole MCU rows
//   band transform   MCU rows               -> quantised blocks
//   scan coders      blocks                 -> tokens
//   byte streams     tokens, Huffman tables -> bytes

#include <memory>

#include "jpeg/encode/content_reader.h"
#include "jpeg/encode/marker_writer.h"

namespace GXJPEG::Impl::inline Encoding {

class JPEGEncoder : public JPEGAllocator {
 public:
  JPEGEncoder(const GXJPEGOutputCallbacks& callbacks, const GXJPEGEncodeParameters& parameters,
              GXJPEGInputKind inputKind);
  ~JPEGEncoder();

  const GXJPEGEncodeOptions& GetOptions() const { return settings_.options; }
  void SetOptions(const GXJPEGEncodeOptions& options);

  void WriteApplicationData(const GXJPEGApplicationData& segment);

  void Encode(const GXJPEGImageDescription& image, const GXJPEGPlaneDescriptor& pixels);
  void BeginEncode(const GXJPEGImageDescription& image);
  void EncodeBufferedRows(GXJPEGBandPosition band, const GXJPEGPlaneDescriptor& rows);

 private:
  struct Image;

  // Runs a step that writes. If it throws, the stream has a hole in it and the encoder closes.
  template <class Step>
  void Write(Step step);

  void Setup(const Settings& settings, const GXJPEGImageDescription& description);
  void EncodeMain(const GXJPEGPlaneDescriptor& rows, uint32_t count);

  Settings settings_;
  MarkerWriter writer_;
  std::unique_ptr<Image> image_;  // From the set-up until the encoder closes.
  bool closed_ = false;
};

}  // namespace GXJPEG::Impl::inline Encoding
