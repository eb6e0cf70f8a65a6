/*
 * Gathers the settings of a TIFF encode: tile size, compression, an optional block of JPEG tables
 * and the plan for the pyramid's layers. The setters only store what they are given, and each
 * changes just the fields that it names.
 */
#pragma once

#include <cstring>
#include <optional>

#include "base/allocator.h"
#include "formats/jpeg/engine.h"
#include "imaging/pixel_layout.h"
#include "quor/tiff.h"

namespace QUOR::Impl {

struct TiffPyramidOptions {
  void SetFactor(QUORResamplingMethod newMethod, int32_t newFactor, QUORDimension newMinimum) {
    method = newMethod;
    factor = newFactor;
    minimum = newMinimum;
  }
  // Keeps the pointer, not the sizes, so the host's array of `count` entries must stay in place
  // until the encoder has read it.
  void SetCustomLayers(QUORResamplingMethod newMethod, uint32_t count, const QUORDimension* sizes,
                       QUORDimension newMinimum) {
    method = newMethod;
    customCount = count;
    customSizes = sizes;
    minimum = newMinimum;
  }
  void DisableLayers(QUORResamplingMethod newMethod) {
    method = newMethod;
    layersDisabled = true;
  }

  QUORResamplingMethod method = eQUORResamplingNone;
  int32_t factor = 1;
  QUORDimension minimum;
  uint32_t customCount = 0;                    // Unless 0, the factor is not used.
  const QUORDimension* customSizes = nullptr;  // The host's.
  bool layersDisabled = false;
};

// Nothing is checked here: the encoder judges the values when it comes to use them.
struct TiffEncodeOptions : QUORBase {
  static constexpr QUORDimension kDefaultTileSize = {128, 128};

  // An empty size stands for the default of 128 x 128.
  void SetTileSize(QUORDimension size) { tileSize = IsEmpty(size) ? kDefaultTileSize : size; }
  // Copies the block, so the host may free its own afterwards. All of sizeof(JpegTableBlock) bytes
  // must be readable.
  void SetTableBlock(const void* bytes) {
    std::memcpy(&tableBlock.emplace(), bytes, sizeof(JpegTableBlock));
  }

  QUORDimension tileSize = kDefaultTileSize;
  QUORTiffCompression scheme = eQUORTiffCompressionDeflate;
  std::optional<JpegTableBlock> tableBlock;
  TiffPyramidOptions pyramid;
};

}  // namespace QUOR::Impl
