#pragma once

#include <optional>

#include "base/allocator.h"
#include "formats/jpeg/engine.h"
#include "quor/jpeg.h"

namespace QUOR::Impl {

// What the host chose. Numbers are kept as they came, and checked when an encoder is made.
class JpegEncodeOptions : public QUORBase {
 public:
  void SetPackingType(QUORPackingType packing) { packing_ = packing; }
  void SetQualityLevel(uint32_t level);
  void SetCustomQuality(const void* block);
  void SetVXQuality(uint8_t level);
  void SetPost4NetQuality(uint8_t level);
  void SetEncodeMethod(uint32_t method) { method_ = method; }
  void SetEncodeMode(uint32_t mode) { mode_ = mode; }
  void SetUseClipping(uint8_t useClipping) { useClipping_ = useClipping; }

  QUORPackingType GetPackingType() const { return packing_; }
  uint8_t GetUseClipping() const { return useClipping_; }
  bool AllowsRowWise() const { return method_ > eQUORJpegMethodFastTransform; }

  // Custom tables come before a scale, and a scale before the level.
  GXJPEGEncodeParameters MakeParameters() const;

 private:
  enum class Scale { kNone, kVX, kPost4Net };

  void SelectScale(Scale scale, uint8_t level);

  QUORPackingType packing_ = eQUORPackingInterleaved;
  uint32_t qualityLevel_ = eQUORJpegQualityDefault;
  std::optional<GXJPEGQuantizationInfo> custom_;
  Scale scale_ = Scale::kNone;
  uint8_t scaleLevel_ = 0;
  uint32_t method_ = eQUORJpegMethodDefault;
  uint32_t mode_ = eQUORJpegModeDefault;
  uint8_t useClipping_ = 0;
};

}  // namespace QUOR::Impl
