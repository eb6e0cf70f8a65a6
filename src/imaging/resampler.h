#pragma once

#include <memory>

#include "imaging/pixel_layout.h"
#include "imaging/resample/range.h"

namespace QUOR::Impl {

// Delivers the rows of an image once, from top to bottom.
class RowSource {
 public:
  // Writes the next `rowCount` rows, the source layout's rowBytes apart. Nobody asks for more rows
  // than remain.
  virtual void ReadRows(uint8_t* rows, uint32_t rowCount) = 0;
  // Passes over as many of the next rows, up to `rowCount`, as are all one and the same row, and
  // writes that row once to `row`. Answers how many it passed over: 0 where the next row is not
  // known to repeat, which ReadRows then gives. A filter that sums rows adds such a run at once.
  virtual uint32_t ReadRepeatedRows(uint8_t* /*row*/, uint32_t /*rowCount*/) { return 0; }

 protected:
  ~RowSource() = default;
};

// Whether a filter may hand its work to the pool.
enum class Threading { kCallingThread, kPool };

struct DecoderRowSource {
  RowSource* decoder = nullptr;
  bool readInBatches = true;   // If false, one call reads the whole image.
  uint32_t batchMultiple = 0;  // If not 0, it divides every batch but the last.
};

class Resampler {
 public:
  virtual ~Resampler() = default;

  // Writes the next `rowCount` rows of the target, or as many as remain. Filler samples are set to
  // zero, and row padding is left alone. What the row source throws comes through unchanged.
  // Throws eQUORErrorFailed if that is no row at all, and eQUORErrorResampleFailed once a call has
  // failed half-way.
  void Resample(uint8_t* destination, uint32_t rowCount);

 protected:
  explicit Resampler(uint32_t targetHeight) : targetHeight_(targetHeight) {}

 private:
  // Each range is not empty and starts where the last one ended.
  virtual void WriteRows(uint8_t* destination, Range rows) = 0;

  uint32_t targetHeight_;
  uint32_t deliveredRows_ = 0;
  bool interrupted_ = false;
};

// The serial antialiasing methods promise the host its own thread, also where the automatic bicubic
// stands in for them.
inline Threading ThreadingOf(QUORResamplingMethod method) {
  const bool isSerial = method == eQUORResamplingCubic || method == eQUORResamplingLanczos;
  return isSerial ? Threading::kCallingThread : Threading::kPool;
}

// Throws eQUORErrorNotSupported unless the factories know the method.
inline void CheckResamplingMethod(QUORResamplingMethod method) {
  Require(method >= eQUORResamplingBicubic && method <= eQUORResamplingLanczosParallel,
          eQUORErrorNotSupported);
}

// The two layouts have the same components and the same depth, 8 or 16 bits; their order, filler
// and padding may differ. The pixels, or the decoder, must outlive the resampler.
//
// For methods 1 to 5 a target side of 0 keeps the source's, and a target of the source's size is
// refused with eQUORErrorFailed. Creation is cheap at any size: the work begins with the first row.
std::unique_ptr<Resampler> CreateResampler(const PixelLayout& source, const PixelLayout& target,
                                           QUORResamplingMethod method, const uint8_t* pixels);
std::unique_ptr<Resampler> CreateResamplerBigFilesSupported(const PixelLayout& source,
                                                            const PixelLayout& target,
                                                            QUORResamplingMethod method,
                                                            const DecoderRowSource& rows);

}  // namespace QUOR::Impl
