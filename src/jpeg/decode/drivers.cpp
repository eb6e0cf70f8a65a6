#include "jpeg/decode/drivers.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
          std::min(request.mcuRowCount, rowLimit_ - std::min(first, rowLimit_)),
          [&](uint32_t item, uint32_t slot) { produce(first + item, slot); },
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
  uint32_t rowLimit_ = UINT32_MAX;  // The rows below it hold no data, and are not delivered.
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
  // A row that is cut short goes to its task as it is, which finds where its data ends; the rows
  // after it are not read.
  void Collect(uint32_t row, JPEGBandByteBuffer& bytes) {
    Require(!isCut_, eGXJPEGErrorUnexpectedEndOfData);
    const uint32_t intervals = plan_.mcusPerLine / plan_.restartInterval;
    const bool isLast = row + 1 == plan_.lineCount;
    isCut_ = !bytes.CollectBandBytes(source_.stream, row * intervals, intervals, isLast);
  }

  ScanPlan plan_;
  bool isCut_ = false;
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
      const uint32_t reached = DecodeScans(*store_);
      // A row that the data leaves unfinished is shown with the rest of its MCUs cleared, and none
      // below it, for a caller who takes what there is.
      const uint32_t cutMcu = reached % frame_.mcusAcross;
      rowLimit_ = reached / frame_.mcusAcross + (cutMcu > 0);
      if (cutMcu > 0) ClearMcusFrom(store_->McuRow(rowLimit_ - 1), cutMcu);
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
    if (rowLimit_ < end || end == frame_.mcusDown) store_.reset();
    // Data that ends in the last row is tolerated as it is in the other drivers.
    Require(rowLimit_ >= end, eGXJPEGErrorUnexpectedEndOfData);
  }

 private:
  // Every component needs the scan that gives its blocks something of their own: in a sequential
  // frame its only one, in a progressive frame its first DC scan. A cut in a later scan only leaves
  // some refinement out. Answers with the first MCU, counted along the rows, that lacks such data.
  uint32_t DecodeScans(CoefficientStore& store) {
    const uint32_t mcuCount = frame_.mcusAcross * frame_.mcusDown;
    std::array<uint32_t, kMaxComponents> reached = {};
    // The MCU rows that each component's first DC scan reached, once there has been one.
    std::array<std::optional<uint32_t>, kMaxComponents> firstRows = {};
    bool isCut = false;
    // Rows below the first cut of a first scan are never delivered, so no later scan decodes them.
    uint32_t rowLimit = frame_.mcusDown;
    do {
      const Scan& scan = header_.scan;
      uint32_t scanReached = 0;
      if (frame_.IsProgressive()) {
        const bool isFirstDc = scan.ss == 0 && scan.ah == 0;
        const uint32_t rows =
            DecodeProgressive(header_, source_.stream, source_.warnings, store,
                              isFirstDc ? rowLimit : std::min(rowLimit, LaterScanLimit(firstRows)));
        if (isFirstDc) {
          rowLimit = std::min(rowLimit, rows);
          for (const ScanComponent& component : scan.Components()) {
            firstRows[component.index] = rows;
          }
        }
        scanReached = rows * frame_.mcusAcross;
      } else {
        scanReached = DecodeSequential(header_, source_.stream, source_.warnings, store);
      }
      isCut |= scanReached < mcuCount;
      if (!frame_.IsProgressive() || (scan.ss == 0 && scan.ah == 0)) {
        for (const ScanComponent& component : scan.Components()) {
          reached[component.index] = scanReached;
        }
      }
    } while (source_.parser.ReadToNextScan());

    const uint32_t first =
        *std::ranges::min_element(std::span(reached).first(frame_.componentCount));
    // A stream that ends between scans has said nothing of it yet.
    if (first < mcuCount && !isCut) {
      source_.warnings.TolerateCut();
    }
    return first;
  }

  // A later scan adds to what the first DC scan of its component made, and so only to the rows
  // that this reached. Each block of those cost that scan a code, so the store follows the data;
  // a run of empty bands costs no data at all, and a few bytes of them would otherwise hold the
  // whole frame. A later scan before its component's first DC scan breaks the order that encoders
  // keep: nothing says that its rows will ever have a DC scan, so it is passed over as damage.
  uint32_t LaterScanLimit(const std::array<std::optional<uint32_t>, kMaxComponents>& firstRows) {
    uint32_t limit = frame_.mcusDown;
    for (const ScanComponent& component : header_.scan.Components()) {
      const std::optional<uint32_t> rows = firstRows[component.index];
      if (!rows) {
        Require(source_.warnings.ReportWarning(eGXJPEGErrorBadScanHeader),
                eGXJPEGErrorBadScanHeader);
      }
      limit = std::min(limit, rows.value_or(0));
    }
    return limit;
  }

  void ClearMcusFrom(Block* mcuRow, uint32_t firstMcu) const {
    for (const Component& component : frame_.Components()) {
      for (uint32_t y = 0; y < component.v; ++y) {
        Block* const line = mcuRow + component.firstBlock + y * component.blocksPerLine;
        std::fill(line + firstMcu * component.h, line + frame_.mcusAcross * component.h, Block{});
      }
    }
  }

  bool WorksInPlace(const OutputRequest& request) const {
    if (!request.mayHoldCoefficients || !frame_.IsProgressive()) return false;
    Require(frame_.componentCount != 2, eGXJPEGErrorBadScanHeader);
    return !request.wantsCoefficients && request.scale == Scale::Full() &&
           request.mcuRowCount == frame_.mcusDown &&
           CoefficientStore::FitsInPlace(frame_, request.planes);
  }

  std::optional<CoefficientStore> store_;
  bool inPlace_ = false;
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
