#pragma once

// The encoder's arithmetic in its plainest form, one sample and one coefficient at a time.

#include "engine_encoding.h"
#include "support/libjpeg_judge.h"

namespace QUOR::Test {

// The coefficients that a file must hold. Sampling and quantisers are taken from `coded`.
Libjpeg::Coefficients ReferenceCoefficients(const Image& image, const EngineSettings& settings,
                                            Libjpeg::Coefficients coded);

}  // namespace QUOR::Test
