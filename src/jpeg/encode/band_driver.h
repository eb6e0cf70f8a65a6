#pragma once

// The fast-transform, band-task and client-table methods. Each knows its Huffman tables before it
// codes, and the stream restarts after every MCU row, so tasks can code the rows side by side.

#include "jpeg/encode/band_transform.h"
#include "jpeg/encode/content_reader.h"
#include "jpeg/encode/marker_writer.h"
#include "jpeg/task_group.h"

namespace GXJPEG::Impl::inline Encoding {

class BandDriver final : public BandConsumer {
 public:
  BandDriver(const Settings& settings, const Frame& frame, const Quantization& quantization,
             MarkerWriter& writer);

  // The fast transform must be given all rows at once.
  void Encode(const Bands& bands) override;

 private:
  // What one running task works in.
  struct Workspace : JPEGAllocator {
    Workspace(const Settings& settings, const Frame& frame);

    BandTransform transform;
    Array<Block> blocks;
    Array<Token> tokens;
    SymbolCounts counts;
  };

  // Calls body(index, workspace) for every index below `count`, in tasks.
  template <class Body>
  void RunTasks(const char* name, uint32_t count, Body body);

  std::span<const Token> Tokenize(uint32_t mcuCount, SequentialScanState& state,
                                  Workspace& space) const;
  HuffmanTables EstimateTables(const Bands& bands);
  void BeginScan(const HuffmanTables& tables);
  void EncodeBand(const Band& band, Workspace& space, JPEGOutputByteStream& out) const;
  uint32_t MaxBandsPerBatch() const;

  const Settings& settings_;
  const Frame& frame_;
  const Quantization& quantization_;
  MarkerWriter& writer_;
  const Kernels& kernels_;
  const Scan scan_;
  const Quantizers quantizers_;
  const uint32_t threadCount_;
  CodeBook codes_;
  List<std::unique_ptr<Workspace>> workspaces_;
  List<JPEGOutputByteStream> streams_;  // One for each band of a batch.
};

}  // namespace GXJPEG::Impl::inline Encoding
