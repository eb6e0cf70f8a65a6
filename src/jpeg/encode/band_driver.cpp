/*
 * Encodes a sequential scan with one band for each MCU row, spread over several tasks. Each band
 * starts from fresh prediction state and goes to a stream of its own, so bands can be coded in any
 * order and are then written in theirs. The tables and the scan header have to be written before
 * the first band: the constructor does so when the tables are known in advance, Encode when they
 * are estimated from the image.
 */
#include "jpeg/encode/band_driver.h"

#include <algorithm>
#include <atomic>

namespace GXJPEG::Impl::inline Encoding {

// Room for the largest tile that can occur, which in a narrow image is the whole row, and for one
// token for each coefficient of it. The later members are sized from the earlier ones.
BandDriver::Workspace::Workspace(const Settings& settings, const Frame& frame)
    : transform(settings, frame),
      blocks(transform.BlocksFor(std::min(transform.McusPerTile(), frame.mcusPerRow))),
      tokens(blocks.size() * kBlockSize) {}

BandDriver::BandDriver(const Settings& settings, const Frame& frame,
                       const Quantization& quantization, MarkerWriter& writer)
    : settings_(settings),
      frame_(frame),
      quantization_(quantization),
      writer_(writer),
      kernels_(SelectKernels(settings.options)),
      scan_(MakeSequentialScan(settings, frame)),
      quantizers_(MakeQuantizers(settings, quantization, QuantizerUse::kImage)),
      threadCount_(std::clamp(settings.options.threadCount, 1u, frame.mcuRows)) {
  // The fast transform method is absent here because its tables depend on the bands, which only
  // Encode gets.
  const GXJPEGEncodeParameters& parameters = settings.parameters;
  if (parameters.method == eGXJPEGMethodBandTasks) {
    BeginScan(SelectBuiltInTables(TablesOf(scan_), parameters.qualityLevel));
  } else if (parameters.method == eGXJPEGMethodClientTables) {
    BeginScan(TakeClientTables(TablesOf(scan_), parameters));
  }
}

// Calls the body once for each index below count and returns when all calls are done. Tasks draw
// the next index from a shared counter, so a slow band does not hold up the others. A workspace
// belongs to one task during the run and is kept for later runs.
template <class Body>
void BandDriver::RunTasks(const char* name, uint32_t count, Body body) {
  const uint32_t taskCount = std::min(threadCount_, count);
  // Has to come before the tasks start, since they hold references into the vector.
  if (workspaces_.size() < taskCount) workspaces_.resize(taskCount);

  std::atomic<uint32_t> nextWorkspace = 0;
  std::atomic<uint32_t> nextIndex = 0;
  auto drain = [&] {
    std::unique_ptr<Workspace>& space = workspaces_[nextWorkspace++];
    for (uint32_t index = nextIndex++; index < count; index = nextIndex++) {
      // Made by the task itself once it has an index. A task that comes too late for one leaves
      // its place null, which EstimateTables allows for.
      if (space == nullptr) space = std::make_unique<Workspace>(settings_, frame_);
      body(index, *space);
    }
  };
  TaskGroup tasks(settings_.options.scheduler);
  for (uint32_t i = 0; i < taskCount; ++i) tasks.Submit(name, drain);
  // The tasks use the counters and the body in this stack frame, so they must end before it does.
  tasks.Wait();
}

void BandDriver::Encode(const Bands& bands) {
  if (settings_.parameters.method == eGXJPEGMethodFastTransform) BeginScan(EstimateTables(bands));

  // Evens out the batches: 100 bands with at most 48 in a batch need three, so they go as 34, 34
  // and 32 rather than 48, 48 and 4.
  const uint32_t batchSize = CeilDivide(bands.count, CeilDivide(bands.count, MaxBandsPerBatch()));
  if (streams_.size() < batchSize) streams_.resize(batchSize);
  for (uint32_t first = 0; first < bands.count; first += batchSize) {
    const uint32_t count = std::min(batchSize, bands.count - first);
    RunTasks("JpegEnc", count, [&](uint32_t index, Workspace& space) {
      // Moved out while it is written, since neighbours in the list share a cache line.
      JPEGOutputByteStream out = std::move(streams_[index]);
      EncodeBand(bands[first + index], space, out);
      streams_[index] = std::move(out);
    });
    // Runs after the whole batch is done, so the rows come out in order whichever task finished
    // first.
    for (uint32_t index = 0; index < count; ++index) writer_.WriteScanData(streams_[index]);
  }
}

// Threads idle at the end of a batch, so it is as long as a modest amount of memory allows. Even
// noise at the finest level is coded in little more than a byte for each sample.
uint32_t BandDriver::MaxBandsPerBatch() const {
  constexpr uint32_t kSamplesPerBatch = 5 << 20;
  const uint32_t samplesPerBand = frame_.mcusPerRow * frame_.blocksPerMcu * kBlockSize;
  // With 120 MCUs of 6 blocks a band has 46080 samples, and 113 bands fit. Eight threads take all
  // 113, while four are held to 64. Very large bands still get one for each thread.
  return std::clamp(kSamplesPerBatch / samplesPerBand, threadCount_, 16 * threadCount_);
}

// The answer lies in the workspace's own buffer, so it holds until the next call with that
// workspace. The state carries on from tile to tile within a band.
std::span<const Token> BandDriver::Tokenize(uint32_t mcuCount, SequentialScanState& state,
                                            Workspace& space) const {
  Token* const tokens = space.tokens.data();
  return {tokens, kernels_.encodeBlocks(space.blocks.data(), mcuCount, state, tokens)};
}

HuffmanTables BandDriver::EstimateTables(const Bands& bands) {
  const Quantizers quantizers = MakeQuantizers(settings_, quantization_, QuantizerUse::kSample);
  const uint32_t sampledMcus = CeilDivide(frame_.mcusPerRow, kSampleStep);
  RunTasks("JpegEncDCTFast", bands.count, [&](uint32_t index, Workspace& space) {
    SequentialScanState state = StartSequentialScan(scan_, frame_);
    // Here done counts sampled MCUs, and multiplying by kSampleStep gives the place in the row.
    for (uint32_t done = 0; done < sampledMcus; done += space.transform.McusPerTile()) {
      const uint32_t count = std::min(space.transform.McusPerTile(), sampledMcus - done);
      space.transform.TransformSampledBand(bands[index], done * kSampleStep, count, quantizers,
                                           space.blocks.data());
      // Each task counts in its own workspace, which needs no lock; the sums are formed after all
      // tasks have ended.
      space.counts.Add(Tokenize(count, state, space));
    }
  });

  SymbolCounts total;
  // Only part of the image was counted, so the rest may use symbols that the sample lacks. Those
  // need codes too, as EncodeBand looks for missing ones only with client tables.
  total.AddEverySymbol();
  for (const std::unique_ptr<Workspace>& space : workspaces_) {
    if (space != nullptr) total.Add(space->counts);
  }
  return BuildOptimalTables(TablesOf(scan_), total);
}

// Must run before any EncodeBand, which reads codes_ from several threads without a lock.
void BandDriver::BeginScan(const HuffmanTables& tables) {
  writer_.WriteHuffmanTables(TablesOf(scan_), tables);
  writer_.WriteScanHeader(scan_);
  codes_ = MakeCodeBook(tables);
}

void BandDriver::EncodeBand(const Band& band, Workspace& space, JPEGOutputByteStream& out) const {
  const GXJPEGEncodeMethod method = settings_.parameters.method;
  const auto hasCode = [&](Token token) { return codes_[CodeIndex(token)].length != 0; };
  SequentialScanState state = StartSequentialScan(scan_, frame_);
  for (uint32_t mcu = 0; mcu < frame_.mcusPerRow; mcu += space.transform.McusPerTile()) {
    const uint32_t count = std::min(space.transform.McusPerTile(), frame_.mcusPerRow - mcu);
    space.transform.TransformBand(band, mcu, count, quantizers_, space.blocks.data());
    const std::span<const Token> tokens = Tokenize(count, state, space);
    // Client tables may leave out a symbol that this image needs, which shows as a code of length
    // 0. The tile is checked before any of its tokens are put out.
    Require(method != eGXJPEGMethodClientTables || std::ranges::all_of(tokens, hasCode),
            eGXJPEGErrorBadHuffmanTable);
    out.PutTokens(tokens, codes_, kernels_);
  }

  // The other two methods put a marker even after the last row, which decoders pass over.
  if (method == eGXJPEGMethodFastTransform && band.mcuRow + 1 == frame_.mcuRows) {
    out.FlushBits();
  } else {
    out.WriteRestartMarker(band.mcuRow);
  }
}

}  // namespace GXJPEG::Impl::inline Encoding
