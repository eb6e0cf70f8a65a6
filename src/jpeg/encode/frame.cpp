/*
 * Turns the caller's records into values that later stages can use without checking again.
 * Settings replaces default and out-of-range modes and methods with concrete ones, and Frame
 * derives the MCU layout from the image size and sampling factors. Both constructors reject bad
 * combinations through Require.
 */
#include "jpeg/encode/frame.h"

#include <algorithm>

#include "jpeg/exception.h"
#include "platform/processor.h"

namespace GXJPEG::Impl::inline Encoding {

Settings::Settings(const GXJPEGEncodeParameters& given, GXJPEGInputKind inputKind)
    : parameters(given),
      options{.threadCount = QUOR::Impl::GetProcessorCount(), .simdEnabled = 1, .unused = 12},
      coefficientInput(inputKind == eGXJPEGInputCoefficients ||
                       inputKind == eGXJPEGInputCoefficientsWithoutTables),
      writeTables(inputKind != eGXJPEGInputCoefficientsWithoutTables) {
  GXJPEGEncodeMode& mode = parameters.mode;
  GXJPEGEncodeMethod& method = parameters.method;
  // This looks at the mode and method as given, before defaults are filled in, so coefficient
  // input must name baseline and client tables outright.
  Require(!coefficientInput || (parameters.qualityLevel == eGXJPEGQualityCustom &&
                                mode == eGXJPEGModeBaseline && method == eGXJPEGMethodClientTables),
          eGXJPEGErrorInvalidArgument);

  if (mode == eGXJPEGModeDefault || mode > eGXJPEGModeProgressiveRefinedTwice) {
    mode = eGXJPEGModeBaseline;
  }
  if (method == eGXJPEGMethodDefault || method > eGXJPEGMethodClientTables) {
    method = eGXJPEGMethodFastTransform;
  }
  // Coming before the next check, this moves a progressive request with client tables to the
  // single-threaded method instead of refusing it.
  if (IsProgressive()) method = eGXJPEGMethodSingleThread;
  Require(method != eGXJPEGMethodClientTables || mode == eGXJPEGModeBaseline,
          eGXJPEGErrorInvalidArgument);
}

Frame::Frame(const GXJPEGImageDescription& image, std::span<const Component> sampling)
    : width(image.width),
      height(image.height),
      colorFormat(image.colorFormat),
      componentCount(image.componentCount) {
  Require(width > 0 && height > 0 && componentCount == sampling.size(),
          eGXJPEGErrorInvalidArgument);
  for (uint32_t c = 0; c < componentCount; ++c) {
    // A scan of one component has one block to the MCU, whatever its factors.
    const Component& component = components[c] = componentCount == 1 ? Component{} : sampling[c];
    const uint32_t blocks = component.horizontal * component.vertical;
    // A zero factor shows up as zero blocks. The limit must hold before the fill below, which
    // writes into an array of kMaxBlocksPerMcu entries.
    Require(blocks > 0 && component.horizontal <= kMaxSampling &&
                component.vertical <= kMaxSampling && blocksPerMcu + blocks <= kMaxBlocksPerMcu,
            eGXJPEGErrorInvalidArgument);
    maxHorizontal = std::max<uint32_t>(maxHorizontal, component.horizontal);
    maxVertical = std::max<uint32_t>(maxVertical, component.vertical);
    // Factors of 2x2, 1x1 and 1x1 give first blocks 0, 4 and 5, and six blocks to the MCU.
    firstBlock[c] = static_cast<uint8_t>(blocksPerMcu);
    std::fill_n(componentOfBlock + blocksPerMcu, blocks, c);
    blocksPerMcu += blocks;
  }
  // The MCU's size is final only after the loop. A partial MCU counts as a whole one: 100 pixels
  // in MCUs of 16 make 7.
  mcusPerRow = CeilDivide(width, McuWidth());
  mcuRows = CeilDivide(height, McuHeight());
}

}  // namespace GXJPEG::Impl::inline Encoding
