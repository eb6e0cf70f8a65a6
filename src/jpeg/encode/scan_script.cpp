/*
 * Decides which scans a stream has and which Huffman table numbers each component uses in them. A
 * sequential stream gets one scan of all components, while a progressive one gets a list expanded
 * from a fixed table of passes that the mode selects. The finished Scan then serves two readers:
 * TablesOf collects the alphabets it needs, and StartSequentialScan turns its table numbers into
 * token prefixes.
 */
#include "jpeg/encode/scan_script.h"

#include <algorithm>
#include <span>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

// One scan of all components' DC, or one scan of AC for each component in turn.
struct Pass {
  uint8_t first;
  uint8_t last;
  uint8_t previousShift;
  uint8_t shift;
  // Both numbers mean DC tables if the pass starts at 0, and AC tables otherwise.
  uint8_t luminanceTable;
  uint8_t chrominanceTable;
};

// clang-format off
//                                 Ss  Se  Ah Al  tables
constexpr Pass kTwoBands[] =     {{ 0,  0, 0, 0,  0, 1},
                                  { 1,  5, 0, 0,  0, 2},
                                  { 6, 63, 0, 0,  1, 3}};
constexpr Pass kFourBands[] =    {{ 0,  0, 0, 0,  0, 1},
                                  { 1,  2, 0, 0,  0, 2},
                                  { 3,  5, 0, 0,  0, 2},
                                  { 6, 14, 0, 0,  1, 3},
                                  {15, 63, 0, 0,  1, 3}};
constexpr Pass kRefinedOnce[] =  {{ 0,  0, 0, 0,  0, 1},
                                  { 1,  5, 0, 1,  0, 3},
                                  { 6, 63, 0, 1,  1, 3},
                                  { 1, 63, 1, 0,  2, 2}};
// A refining pass must follow the one whose Al equals its Ah. An AC magnitude of 7 is sent as 7 >>
// 2 = 1, then as the single bits 1 and 1.
constexpr Pass kRefinedTwice[] = {{ 0,  0, 0, 1,  0, 1},
                                  { 1,  5, 0, 2,  0, 3},
                                  { 6, 63, 0, 2,  1, 3},
                                  { 1, 63, 2, 1,  2, 2},
                                  { 0,  0, 1, 0,  0, 1},
                                  { 1, 63, 1, 0,  2, 2}};
// clang-format on

std::span<const Pass> PassesOf(GXJPEGEncodeMode mode) {
  if (mode == eGXJPEGModeProgressiveFourBands) return kFourBands;
  if (mode == eGXJPEGModeProgressiveRefinedOnce) return kRefinedOnce;
  if (mode == eGXJPEGModeProgressiveRefinedTwice) return kRefinedTwice;
  // Both names for two bands end here, as does a mode that none of the tests above match.
  return kTwoBands;
}

}  // namespace

Scan MakeSequentialScan(const Settings& settings, const Frame& frame) {
  const GXJPEGEncodeParameters& parameters = settings.parameters;
  // The default band of 0 to 63 stays, so this scan has both DC and AC.
  Scan scan = {.componentCount = frame.componentCount};
  for (uint8_t c = 0; c < frame.componentCount; ++c) {
    if (parameters.method == eGXJPEGMethodClientTables) {
      scan.dcTables[c] = parameters.dc.firstSlotWithTable[c];
      scan.acTables[c] = parameters.ac.firstSlotWithTable[c];
      // A baseline stream has two tables of each class.
      Require(scan.dcTables[c] <= 1 && scan.acTables[c] <= 1, eGXJPEGErrorBadHuffmanTable);
    } else {
      const bool extended = parameters.mode == eGXJPEGModeExtended;
      // Four components get tables 0, 1, 2, 3 in extended mode, but 0, 1, 1, 1 otherwise, which
      // keeps to two per class.
      scan.dcTables[c] = scan.acTables[c] = extended ? c : std::min<uint8_t>(c, 1);
    }
  }
  return scan;
}

List<Scan> SetupProgressiveScript(GXJPEGEncodeMode mode, const Frame& frame) {
  List<Scan> scans;
  for (const Pass& pass : PassesOf(mode)) {
    Scan scan = {.first = pass.first,
                 .last = pass.last,
                 .previousShift = pass.previousShift,
                 .shift = pass.shift};
    // Filled for the whole frame before the scan is copied, because the tables are looked up by
    // frame component number even in a scan of one component.
    for (uint32_t c = 0; c < frame.componentCount; ++c) {
      (scan.HasDc() ? scan.dcTables : scan.acTables)[c] =
          IsChrominance(c) ? pass.chrominanceTable : pass.luminanceTable;
    }
    scan.componentCount = scan.HasDc() ? frame.componentCount : 1;
    // With three components, a DC pass adds one scan and an AC pass adds three, so kTwoBands
    // yields seven.
    for (; scan.firstComponent < frame.componentCount; scan.firstComponent += scan.componentCount) {
      scans.push_back(scan);
    }
  }
  return scans;
}

TablesInUse TablesOf(const Scan& scan) {
  TablesInUse inUse;
  for (uint32_t c = scan.firstComponent; c < scan.firstComponent + scan.componentCount; ++c) {
    if (scan.HasDc()) inUse.set(scan.dcTables[c]);
    // AC tables are numbered after the DC ones, so AC table 1 sets bit 5.
    if (scan.HasAc()) inUse.set(kFirstAcAlphabet + scan.acTables[c]);
  }
  return inUse;
}

SequentialScanState StartSequentialScan(const Scan& scan, const Frame& frame) {
  SequentialScanState state = {.blocksPerMcu = frame.blocksPerMcu};
  std::ranges::copy(frame.componentOfBlock, state.componentOfBlock);
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    // Symbol and bits are left at zero, so a symbol or value token can simply be added.
    state.dcAlphabet[c] = MakeToken(scan.dcTables[c]);
    state.acAlphabet[c] = MakeToken(kFirstAcAlphabet + scan.acTables[c]);
  }
  return state;
}

}  // namespace GXJPEG::Impl::inline Encoding
