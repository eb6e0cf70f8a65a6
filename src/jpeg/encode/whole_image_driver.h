#pragma once

// The single-thread method, which the progressive modes use too. Its Huffman tables are the best
// for the image, so nothing can be written before the last row. Until then it holds each scan as
// tokens, which are far fewer than the coefficients; only the tuner needs those themselves.

#include <memory>

#include "jpeg/encode/band_transform.h"
#include "jpeg/encode/content_reader.h"
#include "jpeg/encode/marker_writer.h"
#include "jpeg/encode/progressive_scan.h"
#include "jpeg/encode/tuner.h"

namespace GXJPEG::Impl::inline Encoding {

class WholeImageDriver final : public BandConsumer {
 public:
  WholeImageDriver(const Settings& settings, const Frame& frame, const Quantization& quantization,
                   MarkerWriter& writer);

  void Encode(const Bands& bands) override;

 private:
  struct HeldScan {
    Scan scan;
    ProgressiveScan progressive;
    List<Array<Token>> mcuRows;
  };

  size_t BlocksPerRow() const { return size_t{frame_.mcusPerRow} * frame_.blocksPerMcu; }

  void TransformRow(const Band& band, const Quantizers& quantizers, Block* out);
  void TransformBandForTuning(const Band& band);
  void Tune();
  void QuantizeBand(uint32_t mcuRow, const Quantizers& quantizers);
  void HoldTokens(const Block* blocks, uint32_t mcuRow);
  void WriteScanScript();

  const Settings& settings_;
  const Frame& frame_;
  Quantization quantization_;
  MarkerWriter& writer_;
  const Kernels& kernels_;
  const Quantizers quantizers_;
  BandTransform transform_;
  Array<Block> blocks_;  // Scratch for one MCU row, as is the next.
  Array<Token> tokens_;
  List<HeldScan> scans_;
  std::unique_ptr<RORADirevize> tuner_;
  List<Array<Block>> untunedRows_;
};

}  // namespace GXJPEG::Impl::inline Encoding
