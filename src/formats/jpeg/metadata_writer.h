#pragma once

// Builds the application segments that carry metadata, and hands them to the engine.

#include <functional>

#include "base/buffer.h"
#include "formats/jpeg/engine.h"
#include "formats/jpeg/segment_layout.h"
#include "quor/codes.h"

namespace QUOR::Impl {

// Data that does not fit throws eQUORErrorInvalidValue before anything is written.
class JpegMetadataWriter {
 public:
  using Sink = std::function<void(const GXJPEGApplicationData&)>;

  explicit JpegMetadataWriter(Sink sink) : sink_(std::move(sink)) {}

  void WriteProfile(ByteView profile) const;
  void WriteXmp(ByteView packet) const;
  void WriteIptc(ByteView records) const;
  void WriteExif(JpegSegment::Index index, ByteView exif) const;
  void WriteJfif(QUORResolutionUnit unit, double x, double y) const;
  void WriteResolutionResource(double x, double y) const;

 private:
  void WriteResource(JpegSegment::Resource id, ByteView data) const;
  void Write(JpegSegment::Index index, std::string_view identifier,
             std::initializer_list<ByteView> pieces) const;

  Sink sink_;
};

}  // namespace QUOR::Impl
