#pragma once

#include <array>

#include "jpeg/decode/kernels.h"

namespace GXJPEG::Impl::inline Decoding {

using SampleRows = std::array<const Sample*, kMaxComponents>;
using ChannelRows = std::array<uint8_t*, kMaxComponents>;

// Some conversions have a vector rule and a scalar rule, which round a little differently. A row
// is taken in runs: the vector rule converts the whole groups of 16 pixels in each, the scalar rule
// the rest. This is part of the output's definition, whatever the processor's vector width.
struct VectorRules {
  bool forYCbCr = false;
  bool forGreyToRgb = false;
  bool forYcckToCmyk = false;
  size_t runWidth = SIZE_MAX;
};

// Throws eGXJPEGErrorInvalidArgument if so many components cannot give the format.
uint32_t CountChannels(GXJPEGColorFormat format, uint32_t componentCount);

// Turns rows of samples at full resolution into a row of bytes for each output channel.
class ColorConverter {
 public:
  ColorConverter(GXJPEGColorFormat format, uint32_t componentCount, ColorTransform transform,
                 const VectorRules& rules);

  uint32_t ChannelCount() const { return channelCount_; }
  // How many components, from the first on, the conversion reads.
  uint32_t InputCount() const { return inputCount_; }

  // Works in `scratch`, and answers where each channel is; several may share a row.
  ChannelRows Convert(const SampleRows& in, const ChannelRows& scratch, size_t count) const;

 private:
  enum class Rule { kCopy, kGreyToRgb, kYCbCrToRgb, kYcckToCmyk, kYcckToRgb, kCmykToRgb };

  static Rule SelectRule(GXJPEGColorFormat format, uint32_t componentCount,
                         ColorTransform transform);
  void ConvertYCbCr(const SampleRows& in, const ChannelRows& out, size_t count,
                    bool hasVectorRule) const;
  void ConvertGrey(const Sample* in, uint8_t* out, size_t count) const;

  const Kernels& kernels_ = SelectKernels();
  VectorRules rules_;
  uint32_t channelCount_;
  uint32_t inputCount_;
  Rule rule_;
  bool addsOpaqueChannel_;
};

}  // namespace GXJPEG::Impl::inline Decoding
