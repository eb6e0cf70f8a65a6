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
  // Whether the source has ended before its last row, as a damaged file's data may: every row from
  // the next on is one row of zeros, which ReadRepeatedRows passes over. Asked only of a source
  // that says it may end (DecoderRowSource::mayEnd).
  virtual bool HasEnded() const { return false; }

 protected:
  ~RowSource() = default;
};

// Whether a filter may hand its work to the pool.
enum class Threading { kCallingThread, kPool };

struct DecoderRowSource {
  RowSource* decoder = nullptr;
  bool readInBatches = true;   // If false, one call reads the whole image.
  uint32_t batchMultiple = 0;  // If not 0, it divides every batch but the last.
  // If true, the target is made in bands, and once the decoder has ended (RowSource::HasEnded)
  // the rest is cleared at once, rather than made from rows of zeros.
  bool mayEnd = false;
};

class SourceWindow;

class Resampler {
 public:
  virtual ~Resampler() = default;

  // Writes the next `rowCount` rows of the target, or as many as remain. Filler samples are set to
  // zero, and row padding is left alone, except in the rows cleared after a source has ended. What
  // the row source throws comes through unchanged. Throws eQUORErrorFailed if that is no row at
  // all, and eQUORErrorResampleFailed once a call has failed half-way.
  void Resample(uint8_t* destination, uint32_t rowCount);

 protected:
  Resampler(const PixelLayout& target, const SourceWindow& source);

 private:
  // Each range is not empty and starts where the last one ended.
  virtual void WriteRows(uint8_t* destination, Range rows) = 0;
  void WriteBands(uint8_t* destination, Range rows);

  uint32_t targetHeight_;
  size_t targetRowBytes_;
  const RowSource* endingSource_ = nullptr;  // A source that may end, and so is read in bands.
  uint32_t bandRows_ = 0;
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
// For the bicubic methods and preserving details a target side of 0 keeps the source's, and a
// target of the source's size is refused with eQUORErrorFailed. Creation is cheap at any size: the
// work begins with the first row.
std::unique_ptr<Resampler> CreateResampler(const PixelLayout& source, const PixelLayout& target,
                                           QUORResamplingMethod method, const uint8_t* pixels);
std::unique_ptr<Resampler> CreateResamplerBigFilesSupported(const PixelLayout& source,
                                                            const PixelLayout& target,
                                                            QUORResamplingMethod method,
                                                            const DecoderRowSource& rows);

}  // namespace QUOR::Impl
