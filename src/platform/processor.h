#pragma once

#include <cstdint>

namespace QUOR::Impl {

// The logical processors that this process may run on when first asked; at least 1.
uint32_t GetProcessorCount();

// Whether the code in the *_avx2.cpp files may run: it needs AVX2, BMI and BMI2.
bool UseAvx2();

// Keeps the whole process to SSE2 while it lives, so that both widths can be tried on one machine.
class BaselineInstructionsOnly {
 public:
  BaselineInstructionsOnly();
  BaselineInstructionsOnly(const BaselineInstructionsOnly&) = delete;
  BaselineInstructionsOnly& operator=(const BaselineInstructionsOnly&) = delete;
  ~BaselineInstructionsOnly();
};

// One turn of a busy wait.
void RelaxProcessor();

}  // namespace QUOR::Impl
