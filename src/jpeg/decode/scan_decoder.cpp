#include "jpeg/decode/scan_decoder.h"

#include <algorithm>

#include "jpeg/decode/kernels.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

BlockDecoder SelectProgressiveDecoder(const Scan& scan) {
  const Kernels& kernels = SelectKernels();
  if (scan.ss == 0) return scan.ah == 0 ? kernels.decodeDc : kernels.refineDc;
  return scan.ah == 0 ? kernels.decodeAc : kernels.refineAc;
}

}  // namespace

SequentialScanDecoder::SequentialScanDecoder(const ScanPlan& plan, JPEGStreamReader& stream,
                                             Warnings& warnings, uint32_t firstLine)
    : state_(plan, stream, warnings), line_(firstLine) {
  if (firstLine > 0) nextRestartNumber_ = firstLine * plan.mcusPerLine / plan.restartInterval;
}

void SequentialScanDecoder::DecodeLine(Block* mcuRow) {
  const ScanPlan& plan = state_.plan;
  McuRun run = {.line = mcuRow + plan.OffsetOf(line_)};
  const bool isLastLine = ++line_ == plan.lineCount;

  for (; run.first < plan.mcusPerLine; run.first = run.end) {
    if (state_.mcusToRestart == 0 && !Restart()) break;
    const uint32_t left = plan.mcusPerLine - run.first;
    if (lostMcus_ > 0) {
      run.end = run.first + std::min(left, lostMcus_);
      lostMcus_ -= run.end - run.first;
      ClearMcus(run);
      continue;
    }
    // The last line's first MCU goes alone, to tell whether the data reaches that line.
    run.end = run.first + std::min(isLastLine && run.first == 0 ? 1 : left, state_.mcusToRestart);
    state_.mcusToRestart -= run.end - run.first;
    SelectKernels().decodeSequential(state_, run);
    if (state_.HasRunDry()) break;
  }
  if (run.first == plan.mcusPerLine) return;

  // Files that lack only their last few bytes are common enough to be shown.
  const bool tolerated = state_.warnings.ReportWarning(eGXJPEGErrorUnexpectedEndOfData);
  Require(tolerated && isLastLine && run.first > 0, eGXJPEGErrorUnexpectedEndOfData);
  ClearMcus({.line = run.line, .first = run.end, .end = plan.mcusPerLine});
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

void DecodeSequential(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                      CoefficientStore& store) {
  const ScanPlan plan(header);
  SequentialScanDecoder decoder(plan, stream, warnings);
  for (uint32_t line = 0; line < plan.lineCount; ++line) {
    decoder.DecodeLine(store.McuRow(plan.McuRowOf(line)));
  }
}

uint32_t DecodeProgressive(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                           CoefficientStore& store) {
  const ScanPlan plan(header);
  const BlockDecoder decode = SelectProgressiveDecoder(plan.scan);
  ScanState state(plan, stream, warnings);
  for (uint32_t line = 0; line < plan.lineCount; ++line) {
    McuRun run = {.line = store.McuRow(plan.McuRowOf(line)) + plan.OffsetOf(line),
                  .nonzero = store.NonzeroMasks(plan.McuRowOf(line)) + plan.OffsetOf(line)};
    for (; run.first < plan.mcusPerLine; run.first = run.end) {
      if (state.mcusToRestart == 0) {
        Require(state.reader.ReadRestartMarker().has_value(), eGXJPEGErrorBadEntropyData);
        state.BeginInterval();
      }
      run.end = run.first + std::min(plan.mcusPerLine - run.first, state.mcusToRestart);
      state.mcusToRestart -= run.end - run.first;
      decode(state, run);
    }
    // Zeros read as data would lay a pattern over what the earlier scans have built.
    if (plan.restartInterval == 0 && state.HasRunDry()) {
      Require(warnings.ReportWarning(eGXJPEGErrorUnexpectedEndOfData),
              eGXJPEGErrorUnexpectedEndOfData);
      return line + 1 == plan.lineCount ? header.frame.mcusDown : plan.McuRowOf(line);
    }
  }
  return header.frame.mcusDown;
}

}  // namespace GXJPEG::Impl::inline Decoding
