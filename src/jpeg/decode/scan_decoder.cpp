#include "jpeg/decode/scan_decoder.h"

#include <algorithm>
#include <array>

#include "jpeg/decode/kernels.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

BlockDecoder SelectProgressiveDecoder(const Scan& scan) {
  const Kernels& kernels = SelectKernels();
  if (scan.ss == 0) return scan.ah == 0 ? kernels.decodeDc : kernels.refineDc;
  return scan.ah == 0 ? kernels.decodeAc : kernels.refineAc;
}

// In a scan of one component, a line is a row of its blocks, and the MCUs before the cut have all
// of theirs only if it is the last row of blocks that they hold.
uint32_t FirstMcuLacking(const Frame& frame, const ScanPlan& plan, ScanCut cut) {
  const uint32_t rowStart = plan.McuRowOf(cut.line) * frame.mcusAcross;
  if (plan.scan.componentCount > 1) return rowStart + cut.mcu;
  const Component& component = frame.components[plan.blocks[0].component];
  const bool endsMcus = (cut.line + 1) % plan.linesPerMcuRow == 0;
  return rowStart + (endsMcus ? cut.mcu / component.h : 0);
}

// Where a run began. Once the end of the data is in the buffer, the run can be gone over again: a
// sequential scan or a first progressive one only writes what was not there, so that changes
// nothing.
class RunCheckpoint {
 public:
  explicit RunCheckpoint(const ScanState& state)
      : canRewind_(state.reader.HasTakenEnd()),
        cursor_(state.reader.Cursor()),
        predictors_(std::to_array(state.predictors)),
        endOfBandRun_(state.endOfBandRun) {}

  // The first MCU of the run that was decoded from zeros past the end. Without the end in the
  // buffer at the start, the run stopped after the MCU that took it in, before which none could
  // run dry.
  uint32_t FindFirstDry(ScanState& state, const McuRun& run, BlockDecoder decode,
                        uint32_t decodedEnd) const {
    if (!canRewind_) return decodedEnd - 1;
    state.reader.SetCursor(cursor_);
    std::ranges::copy(predictors_, state.predictors);
    state.endOfBandRun = endOfBandRun_;
    for (uint32_t mcu = run.first; mcu + 1 < decodedEnd; ++mcu) {
      decode(state, {.line = run.line, .nonzero = run.nonzero, .first = mcu, .end = mcu + 1});
      if (state.HasRunDry()) return mcu;
    }
    return decodedEnd - 1;
  }

 private:
  bool canRewind_;
  BitCursor cursor_;
  std::array<int32_t, kMaxComponents> predictors_;
  uint32_t endOfBandRun_;
};

// Takes back what a first scan wrote in the MCUs from `first` to `end`.
void ClearCoded(const ScanPlan& plan, const McuRun& run, uint32_t first, uint32_t end) {
  const uint64_t band = (~uint64_t{0} << plan.scan.ss) & (~uint64_t{0} >> (63 - plan.scan.se));
  for (const McuBlock& block : std::span(plan.blocks, plan.blockCount)) {
    for (uint32_t mcu = first; mcu < end; ++mcu) {
      const size_t at = block.offset + size_t{mcu} * block.step;
      for (uint32_t k = plan.scan.ss; k <= plan.scan.se; ++k) run.line[at].values[kZigzag[k]] = 0;
      if (run.nonzero != nullptr) run.nonzero[at] &= ~band;
    }
  }
}

}  // namespace

SequentialScanDecoder::SequentialScanDecoder(const ScanPlan& plan, JPEGStreamReader& stream,
                                             Warnings& warnings, uint32_t firstLine)
    : state_(plan, stream, warnings), line_(firstLine) {
  if (firstLine > 0) nextRestartNumber_ = firstLine * plan.mcusPerLine / plan.restartInterval;
}

void SequentialScanDecoder::DecodeLine(Block* mcuRow) {
  Require(!cut_, eGXJPEGErrorUnexpectedEndOfData);
  const ScanPlan& plan = state_.plan;
  McuRun run = {.line = mcuRow + plan.OffsetOf(line_)};
  ++line_;

  uint32_t unread = plan.mcusPerLine;
  for (; run.first < plan.mcusPerLine; run.first = run.end) {
    if (state_.mcusToRestart == 0 && !Restart()) {
      unread = run.first;
      break;
    }
    const uint32_t left = plan.mcusPerLine - run.first;
    if (lostMcus_ > 0) {
      run.end = run.first + std::min(left, lostMcus_);
      lostMcus_ -= run.end - run.first;
      ClearMcus(run);
      continue;
    }
    run.end = run.first + std::min(left, state_.mcusToRestart);
    uint32_t decodedEnd = 0;
    const uint32_t readEnd = DecodeRun(run, decodedEnd);
    state_.mcusToRestart -= decodedEnd - run.first;
    run.end = decodedEnd;
    if (readEnd < decodedEnd) {
      unread = readEnd;
      break;
    }
    if (state_.mcusToRestart == 0 && (run.end < plan.mcusPerLine || line_ < plan.lineCount)) {
      state_.CheckIntervalEnd();
    }
  }
  if (unread == plan.mcusPerLine) return;

  // Files that lack only their last few bytes are common enough to be shown.
  state_.warnings.TolerateCut();
  ClearMcus({.line = run.line, .first = unread, .end = plan.mcusPerLine});
  cut_ = ScanCut{.line = line_ - 1, .mcu = unread};
}

uint32_t SequentialScanDecoder::DecodeRun(const McuRun& run, uint32_t& decodedEnd) {
  const BlockDecoder decode = SelectKernels().decodeSequential;
  const RunCheckpoint checkpoint(state_);
  decodedEnd = decode(state_, run);
  if (!state_.HasRunDry()) return decodedEnd;
  return checkpoint.FindFirstDry(state_, run, decode, decodedEnd);
}

// A marker with a later number than expected means that whole intervals were lost.
bool SequentialScanDecoder::Restart() {
  const std::optional<uint32_t> number = state_.reader.ReadRestartMarker();
  if (!number) return false;
  lostMcus_ = (*number - nextRestartNumber_) % kRestartNumbers * state_.plan.restartInterval;
  nextRestartNumber_ = *number + 1;
  state_.BeginInterval();
  return true;
}

void SequentialScanDecoder::ClearMcus(const McuRun& run) const {
  for (const McuBlock& block : std::span(state_.plan.blocks, state_.plan.blockCount)) {
    for (uint32_t mcu = run.first; mcu < run.end; ++mcu) {
      run.line[block.offset + mcu * block.step] = {};
    }
  }
}

uint32_t DecodeSequential(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                          CoefficientStore& store) {
  const ScanPlan plan(header);
  SequentialScanDecoder decoder(plan, stream, warnings);
  for (uint32_t line = 0; line < plan.lineCount; ++line) {
    decoder.DecodeLine(store.McuRow(plan.McuRowOf(line)));
    if (decoder.Cut()) return FirstMcuLacking(header.frame, plan, *decoder.Cut());
  }
  return header.frame.mcusAcross * header.frame.mcusDown;
}

uint32_t DecodeProgressive(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                           CoefficientStore& store, uint32_t rowLimit) {
  const ScanPlan plan(header);
  const BlockDecoder decode = SelectProgressiveDecoder(plan.scan);
  ScanState state(plan, stream, warnings);
  // Zeros read as data would lay a pattern over what the earlier scans have built, so the scan ends
  // where its data runs out. A restart marker that is not there means the same.
  // Data that ends at a marker before the scan does is damage; the end of the stream is a cut.
  const auto cutAt = [&](uint32_t line) {
    if (state.reader.EndsAtMarker()) {
      state.OnDamage();
    } else {
      warnings.TolerateCut();
    }
    return plan.McuRowOf(line);
  };
  const auto lineEnd = static_cast<uint32_t>(
      std::min<uint64_t>(plan.lineCount, uint64_t{rowLimit} * plan.linesPerMcuRow));
  for (uint32_t line = 0; line < lineEnd; ++line) {
    McuRun run = {.line = store.McuRow(plan.McuRowOf(line)) + plan.OffsetOf(line),
                  .nonzero = store.NonzeroMasks(plan.McuRowOf(line)) + plan.OffsetOf(line)};
    for (; run.first < plan.mcusPerLine; run.first = run.end) {
      if (state.mcusToRestart == 0) {
        state.CheckIntervalEnd();
        if (!state.reader.ReadRestartMarker()) return cutAt(line);
        state.BeginInterval();
      }
      run.end = run.first + std::min(plan.mcusPerLine - run.first, state.mcusToRestart);
      const RunCheckpoint checkpoint(state);
      const uint32_t decodedEnd = decode(state, run);
      state.mcusToRestart -= decodedEnd - run.first;
      if (state.HasRunDry()) {
        // What a first scan wrote can be taken back. A refinement's steps cannot be told from
        // what was there, and stay, on the few blocks before the kernel stopped.
        if (plan.scan.ah == 0) {
          ClearCoded(plan, run, checkpoint.FindFirstDry(state, run, decode, decodedEnd),
                     decodedEnd);
        }
        return cutAt(line);
      }
      run.end = decodedEnd;
    }
  }
  return std::min(header.frame.mcusDown, rowLimit);
}

}  // namespace GXJPEG::Impl::inline Decoding
