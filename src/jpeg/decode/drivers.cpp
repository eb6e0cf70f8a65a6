#include "jpeg/decode/drivers.h"

#include <algorithm>
#include <cstring>

#include "jpeg/decode/band_bytes.h"
#include "jpeg/decode/pipeline.h"
#include "jpeg/decode/scan_decoder.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

constexpr const char* kHuffmanTask = "JpegDecHuff";
constexpr const char* kIdctTask = "JpegDecIDCT";

// However wide the frame and however many the threads, rows in flight take no more than this.
constexpr size_t kCoefficientBudget = 7 << 20;
constexpr size_t kScratchBudget = 3 << 20;

// With less to do than this, in all or in each row, a thread costs more than it saves.
constexpr uint32_t kBlocksPerLane = 1024;
constexpr uint32_t kRowBlocksPerLane = 16;

// At the first scan: whether that is the only one, so that rows can leave as they are decoded.
bool IsBanded(const Header& header) {
  return !header.frame.IsProgressive() && header.scan.componentCount == header.frame.componentCount;
}

uint32_t CountLanes(const Frame& frame, uint32_t threadCount, const RowWriter& writer) {
  const size_t lanes = std::min<size_t>(
      {threadCount, Pipeline::kMaxLanes, frame.blocksPerMcuRow * frame.mcusDown / kBlocksPerLane,
       frame.blocksPerMcuRow / kRowBlocksPerLane, kScratchBudget / writer.ScratchBytes()});
  return std::max(static_cast<uint32_t>(lanes), 1U);
}

// Room for the coefficients of some MCU rows: as many as wanted if the budget allows, one at least.
class RowBuffers {
 public:
  RowBuffers(const Frame& frame, uint32_t wanted)
      : blocksPerRow_(frame.blocksPerMcuRow),
        count_(std::clamp<size_t>(kCoefficientBudget / sizeof(Block) / blocksPerRow_, 1, wanted)),
        blocks_(count_ * blocksPerRow_) {}

  uint32_t Count() const { return static_cast<uint32_t>(count_); }
  Block* operator[](size_t index) { return blocks_.data() + index * blocksPerRow_; }

 private:
  size_t blocksPerRow_;
  size_t count_;
  AlignedArray<Block> blocks_;
};

class PipelinedDriver : public Driver {
 protected:
  PipelinedDriver(ImageSource& source, const GXJPEGDecodeOptions& options)
      : source_(source),
        header_(source.parser.Current()),
        frame_(header_.frame),
        options_(options),
        isBanded_(IsBanded(header_)) {}

  RowWriter MakeWriter(const OutputRequest& request) const {
    return {header_, options_, request, isBanded_};
  }

  // Runs the request's rows through the pipeline, and counts those that came out.
  template <class Produce, class Consume>
  void Deliver(Pipeline pipeline, const OutputRequest& request, const Produce& produce,
               const Consume& consume) {
    const uint32_t first = request.firstMcuRow;
    const GXJPEGError status = Guard(eGXJPEGErrorUnexpected, [&] {
      pipeline.Run(
          request.mcuRowCount, [&](uint32_t item, uint32_t slot) { produce(first + item, slot); },
          [&](uint32_t item, uint32_t slot, uint32_t lane) { consume(first + item, slot, lane); });
    });
    finishedMcuRows_ += pipeline.FinishedCount();
    Require(status == eGXJPEGErrorNone, status);
  }

  // The calling thread does nothing but fill(mcuRow, blocks); tasks write the rows behind it.
  template <class Fill>
  void FillAndWrite(const RowWriter& writer, const OutputRequest& request, const Fill& fill) {
    const uint32_t lanes = CountLanes(frame_, options_.threadCount, writer);
    if (!rows_) rows_.emplace(frame_, Pipeline::SlotsFor(lanes));
    RowBuffers& rows = *rows_;
    Deliver(
        Pipeline(options_.scheduler, kIdctTask, lanes, rows.Count()), request,
        [&](uint32_t row, uint32_t slot) { fill(row, rows[slot]); },
        [&](uint32_t row, uint32_t slot, uint32_t lane) {
          writer.Write(rows[slot], row, scratch_[lane]);
        });
  }

  ImageSource& source_;
  const Header& header_;
  const Frame& frame_;
  const GXJPEGDecodeOptions options_;
  const bool isBanded_;
  std::optional<RowBuffers> rows_;
  std::array<RowScratch, Pipeline::kMaxLanes> scratch_;
};

// Without a restart at the end of each row, only one thread can follow the Huffman codes.
class SerialHuffmanDriver final : public PipelinedDriver {
 public:
  SerialHuffmanDriver(ImageSource& source, const GXJPEGDecodeOptions& options)
      : PipelinedDriver(source, options), plan_(header_) {}

  uint32_t McuRowsPerBand() const override { return 1; }

  void Decode(const OutputRequest& request) override {
    if (!scan_) scan_.emplace(plan_, source_.stream, source_.warnings);
    FillAndWrite(MakeWriter(request), request,
                 [&](uint32_t /*row*/, Block* blocks) { scan_->DecodeLine(blocks); });
  }

 private:
  ScanPlan plan_;
  std::optional<SequentialScanDecoder> scan_;
};

// With one, the calling thread only cuts the data into rows, and tasks do all the rest.
class ParallelHuffmanDriver final : public PipelinedDriver {
 public:
  ParallelHuffmanDriver(ImageSource& source, const GXJPEGDecodeOptions& options)
      : PipelinedDriver(source, options), plan_(header_) {}

  uint32_t McuRowsPerBand() const override {
    return std::clamp(options_.threadCount, 1U, frame_.mcusDown);
  }

  void Decode(const OutputRequest& request) override {
    const RowWriter writer = MakeWriter(request);
    if (!rows_) rows_.emplace(frame_, CountLanes(frame_, options_.threadCount, writer));
    RowBuffers& rows = *rows_;
    Deliver(
        Pipeline(options_.scheduler, kHuffmanTask, rows.Count(), Pipeline::SlotsFor(rows.Count())),
        request, [&](uint32_t row, uint32_t slot) { Collect(row, bytes_[slot]); },
        [&](uint32_t row, uint32_t slot, uint32_t lane) {
          JPEGStreamReader stream(bytes_[slot].Bytes());
          SequentialScanDecoder(plan_, stream, source_.warnings, row).DecodeLine(rows[lane]);
          writer.Write(rows[lane], row, scratch_[lane]);
        });
  }

 private:
  // What to make of a last row that is cut short is left to its task.
  void Collect(uint32_t row, JPEGBandByteBuffer& bytes) {
    const uint32_t intervals = plan_.mcusPerLine / plan_.restartInterval;
    const bool isLast = row + 1 == plan_.lineCount;
    const bool isWhole = bytes.CollectBandBytes(source_.stream, row * intervals, intervals, isLast);
    if (isWhole || isLast) return;
    source_.warnings.ReportWarning(eGXJPEGErrorUnexpectedEndOfData);
    ThrowGXJPEGError(eGXJPEGErrorUnexpectedEndOfData);
  }

  ScanPlan plan_;
  std::array<JPEGBandByteBuffer, Pipeline::kMaxSlots> bytes_;
};

class BufferedDriver final : public PipelinedDriver {
 public:
  BufferedDriver(ImageSource& source, const GXJPEGDecodeOptions& options)
      : PipelinedDriver(source, options) {}

  uint32_t McuRowsPerBand() const override { return frame_.mcusDown; }

  // The scans are decoded at the first request, and the rows delivered from the store in as many
  // requests as the caller likes.
  void Decode(const OutputRequest& request) override {
    const uint32_t lanes = CountLanes(frame_, options_.threadCount, MakeWriter(request));
    if (!store_) {
      inPlace_ = WorksInPlace(request);
      store_.emplace(frame_, inPlace_ ? &request.planes : nullptr,
                     CoefficientStore::Workers{options_.scheduler, kIdctTask, lanes});
      reached_ = DecodeScans(*store_);
    }
    const CoefficientStore& store = *store_;

    // Only now are all the quantisers known.
    const RowWriter writer = MakeWriter(request);
    if (inPlace_) {
      // The rows leave the buffer in order, each before any pixel can land on it.
      FillAndWrite(writer, request, [&](uint32_t row, Block* blocks) {
        std::memcpy(blocks, store.Coefficients(row), frame_.blocksPerMcuRow * sizeof(Block));
      });
    } else {
      Deliver(
          Pipeline(options_.scheduler, kIdctTask, lanes), request, [](uint32_t, uint32_t) {},
          [&](uint32_t row, uint32_t /*slot*/, uint32_t lane) {
            writer.Write(store.Coefficients(row), row, scratch_[lane]);
          });
    }
    const uint32_t end = request.firstMcuRow + request.mcuRowCount;
    if (reached_ < end || end == frame_.mcusDown) store_.reset();
    // The rows are out, for a caller who takes what there is; those below the cut hold no data.
    if (reached_ < end) {
      finishedMcuRows_ = reached_;
      ThrowGXJPEGError(eGXJPEGErrorUnexpectedEndOfData);
    }
  }

 private:
  // Later scans only refine, so a cut in one of them still leaves every row something of its own.
  // A cut in the first leaves the rows below it nothing, as a cut sequential scan does. Answers
  // with the MCU rows that the first scan reached.
  uint32_t DecodeScans(CoefficientStore& store) {
    uint32_t reached = frame_.mcusDown;
    bool isFirst = true;
    do {
      if (frame_.IsProgressive()) {
        const uint32_t scanReached =
            DecodeProgressive(header_, source_.stream, source_.warnings, store);
        if (isFirst) reached = scanReached;
      } else {
        DecodeSequential(header_, source_.stream, source_.warnings, store);
      }
      isFirst = false;
    } while (source_.parser.ReadToNextScan());
    return reached;
  }

  bool WorksInPlace(const OutputRequest& request) const {
    if (!request.mayHoldCoefficients || !frame_.IsProgressive()) return false;
    Require(frame_.componentCount != 2, eGXJPEGErrorBadScanHeader);
    return !request.wantsCoefficients && request.blockSide == kBlockSide &&
           request.mcuRowCount == frame_.mcusDown &&
           CoefficientStore::FitsInPlace(frame_, request.planes);
  }

  std::optional<CoefficientStore> store_;
  bool inPlace_ = false;
  uint32_t reached_ = 0;
};

}  // namespace

std::unique_ptr<Driver> CreateDriver(ImageSource& source, const GXJPEGDecodeOptions& options) {
  Require(IsComplete(options.scheduler), eGXJPEGErrorInvalidTaskScheduler);
  const Header& header = source.parser.Current();
  if (!IsBanded(header)) return std::make_unique<BufferedDriver>(source, options);
  const uint32_t interval = header.tables.restartInterval;
  if (options.parallelHuffman && interval != 0 && header.frame.mcusAcross % interval == 0) {
    return std::make_unique<ParallelHuffmanDriver>(source, options);
  }
  return std::make_unique<SerialHuffmanDriver>(source, options);
}

}  // namespace GXJPEG::Impl::inline Decoding
