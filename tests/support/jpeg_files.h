#pragma once

// JPEG files for the decoder to read, and the means to damage them.

#include "support/image.h"
#include "support/libjpeg_judge.h"

namespace QUOR::Test {

// The image's samples are packed, in the natural order.
ByteVector MakeJpeg(const Image& image, const Libjpeg::WriteOptions& options = {});
Image JudgeJpeg(ByteSpan file, const Libjpeg::ReadOptions& options = {});

inline const std::vector<Libjpeg::Sampling> kSampling420 = {{2, 2}};

// The APP14 segment: 0 says that the components are stored as they are, 1 YCbCr and 2 YCCK.
Libjpeg::Segment TransformSegment(uint8_t transform);

// The offset of the n-th 0xFF, counted from 0, that is followed by `code`. Throws if there is none.
size_t FindJpegMarker(ByteSpan file, uint8_t code, size_t n = 0);
// The offset of the first byte after that marker's segment.
size_t EndOfJpegSegment(ByteSpan file, uint8_t code, size_t n = 0);

}  // namespace QUOR::Test
