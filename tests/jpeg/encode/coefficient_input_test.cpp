/*
 * Takes the quantized coefficients out of a JPEG that libjpeg wrote, lays them out MCU by MCU and
 * has the engine code them again. The fixture's constructor prepares planes, quantization tables
 * and Huffman tables that make a valid encode; a test then alters some of that state and calls
 * Encode, which builds a fresh encoder, feeds it two bands and leaves the output in file_. Changes
 * to the fixture's members last until the test ends, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine_encoding.h"
#include "jpeg/encode/huffman_table.h"
#include "support/libjpeg_judge.h"

namespace QUOR::Test {
namespace {

using namespace GXJPEG::Impl;

// A 4:2:0 file of libjpeg-turbo's, taken apart to be coded again.
class JpegCoefficientInput : public testing::Test {
 protected:
  static constexpr uint16_t kWidth = 301;
  static constexpr uint16_t kHeight = 45;
  // 301 pixels need 19 MCUs of 16 x 16; the 45 rows make three MCU rows, the last one partial.
  static constexpr size_t kMcusPerRow = 19;

  JpegCoefficientInput() {
    GXJPEGEncodeParameters& parameters = settings_.parameters;
    parameters.custom = {
        .horizontalSampling = {2, 1, 1}, .verticalSampling = {2, 1, 1}, .tableSelector = {0, 1, 2}};
    for (uint32_t c = 0; c < 3; ++c) {
      const Libjpeg::Component& from = source_.components[c];
      // The custom tables run in zigzag order, so k is mapped to its place in the source's table.
      for (int k = 0; k < 64; ++k) parameters.custom.tables[c][k] = from.quantizers[kZigzag[k]];
      const uint32_t side = from.sampling.h;
      // Room for four blocks per MCU in three MCU rows, whatever the component; chroma fills just
      // the first block of each four.
      planes_[c].resize(3 * kMcusPerRow * 4 * 64);
      for (uint32_t y = 0; y < from.blocksDown; ++y) {
        for (uint32_t x = 0; x < from.blocksAcross; ++x) {
          // Luma block (3, 1), with side 2, takes slot (0 * 19 + 1) * 4 + 1 * 2 + 1 = 7. Chroma
          // block (3, 1), with side 1, takes slot (1 * 19 + 3) * 4 = 88.
          const size_t slot = (y / side * kMcusPerRow + x / side) * 4 + y % side * side + x % side;
          std::ranges::copy(from.Block(x, y), &planes_[c][slot * 64]);
        }
      }
    }

    const HuffmanTables tables = SelectBuiltInTables(TablesInUse().set(), eGXJPEGQualityFinest);
    // Component 0 codes with slot 0, while components 1 and 2 share slot 1.
    parameters.dc = parameters.ac = {.firstSlotWithTable = {0, 1, 1}, .slotCount = 2};
    for (const uint32_t alphabet : {0, 1, 4, 5}) {
      GXJPEGHuffmanInfo& info = alphabet < kFirstAcAlphabet ? parameters.dc : parameters.ac;
      std::ranges::copy(tables[alphabet].codeCounts, info.codeCounts[alphabet % 4]);
      std::ranges::copy(tables[alphabet].symbols, info.symbols[alphabet % 4]);
    }
  }

  // One MCU row, then the rest.
  GXJPEGError Encode(const EngineSettings& settings) {
    EngineEncoding encoding(settings);
    const GXJPEGImageDescription image = {kWidth, kHeight, 3, eGXJPEGColorRGB};
    GXJPEGError status = encoding.status;
    if (status == eGXJPEGErrorNone) status = GXJPEGEncoderBeginEncode(encoding, &image);
    for (const uint16_t y : {0, 16}) {
      GXJPEGPlaneDescriptor rows = {.columnStride = 1, .rowStride = rowStride_, .planeCount = 3};
      for (int c = 0; c < 3; ++c) {
        // The stride is in bytes: row 16 begins 16 * 608 = 9728 bytes in, which is one MCU row of
        // 19 * 4 blocks of 128 bytes.
        rows.planes[c] = reinterpret_cast<uint8_t*>(planes_[c].data()) + y * rows.rowStride;
      }
      // The second band has the remaining 45 - 16 = 29 rows, so it spans two MCU rows.
      const GXJPEGBandPosition band = {.rowCount = uint16_t(y == 0 ? 16 : 29), .rowLength = kWidth};
      if (status == eGXJPEGErrorNone) status = GXJPEGEncoderEncodeRows(encoding, band, &rows);
    }
    file_ = encoding.file;
    return status;
  }

  const Libjpeg::Coefficients source_ = Libjpeg::ReadCoefficients(
      Libjpeg::Write(Libjpeg::Pixels{kWidth, kHeight, 3, NoiseImage({kWidth, kHeight}, 3).bytes},
                     {.sampling = {{2, 2}}}));
  std::vector<int16_t> planes_[3];
  // Of one row of pixels, in which an MCU row of coefficients lies as rows of the MCU's height.
  int64_t rowStride_ = kMcusPerRow * 32;
  EngineSettings settings_ = {.parameters = {.qualityLevel = eGXJPEGQualityCustom,
                                             .mode = eGXJPEGModeBaseline,
                                             .method = eGXJPEGMethodClientTables},
                              .inputKind = eGXJPEGInputCoefficients};
  ByteVector file_;
};

TEST_F(JpegCoefficientInput, KeepsEveryCoefficientWithOrWithoutTables) {
  ASSERT_EQ(Encode(settings_), eGXJPEGErrorNone);
  EXPECT_TRUE(Libjpeg::ReadCoefficients(file_) == source_);

  ByteVector expected = file_;
  // Starts after SOI and drops each segment before the scan except the restart interval and the
  // frame header, which the output without tables must still carry.
  for (auto at = expected.begin() + 2; at[1] != kSOS;) {
    // A segment's length counts its own two bytes but not the marker, hence the extra 2.
    const auto end = at + 2 + (at[2] << 8 | at[3]);
    at = at[1] == kDRI || at[1] == kSOF0 ? end : expected.erase(at, end);
  }
  settings_.inputKind = eGXJPEGInputCoefficientsWithoutTables;
  ASSERT_EQ(Encode(settings_), eGXJPEGErrorNone);
  EXPECT_TRUE(file_ == expected);
}

TEST_F(JpegCoefficientInput, ASymbolWithoutACodeFailsTheEncode) {
  // Baseline AC codes stop at ten bits of magnitude, and 1024 is the first value to need eleven.
  // The negation of -32768 does not even fit in 16 bits.
  for (const int16_t value : {1024, 2048, -32768}) {
    planes_[1][5] = value;
    EXPECT_EQ(Encode(settings_), eGXJPEGErrorBadHuffmanTable) << value;
  }
  planes_[1][5] = -1023;
  EXPECT_EQ(Encode(settings_), eGXJPEGErrorNone);
  // Takes away the 16-bit codes of the slot that component 1 uses. The -1023 is still in place, so
  // the same coefficients that just passed now meet a symbol without a code.
  settings_.parameters.ac.codeCounts[1][15] = 0;
  EXPECT_EQ(Encode(settings_), eGXJPEGErrorBadHuffmanTable);
}

TEST_F(JpegCoefficientInput, RefusesUnfitSettings) {
  // Works on a copy, so each change is tried alone against settings that are otherwise valid.
  const auto statusWith = [&](auto change) {
    EngineSettings settings = settings_;
    change(settings);
    return Encode(settings);
  };
  EXPECT_EQ(statusWith([](auto& s) { s.parameters.mode = eGXJPEGModeDefault; }),
            eGXJPEGErrorInvalidArgument);
  EXPECT_EQ(statusWith([](auto& s) { s.clipping = true; }), eGXJPEGErrorInvalidArgument);
  // Two codes of one bit, 0 and 1, use up the whole code space and leave no prefix for the longer
  // codes.
  EXPECT_EQ(statusWith([](auto& s) { s.parameters.dc.codeCounts[0][0] = 2; }),
            eGXJPEGErrorInvalidArgument);
  // Sixteen codes of four bits would code every category, but one of them is all ones, which a
  // table must leave free.
  EXPECT_EQ(statusWith([](auto& s) {
              std::ranges::fill(s.parameters.dc.codeCounts[0], 0);
              s.parameters.dc.codeCounts[0][3] = 16;
              std::iota(s.parameters.dc.symbols[0], s.parameters.dc.symbols[0] + 16, 0);
            }),
            eGXJPEGErrorInvalidArgument);
  // No difference needs eleven bits, but a decoder refuses a DC symbol above 15 all the same.
  EXPECT_EQ(statusWith([](auto& s) { *std::ranges::find(s.parameters.dc.symbols[0], 11) = 16; }),
            eGXJPEGErrorInvalidArgument);
  // Slot 2 lies outside the two slots that slotCount declares.
  EXPECT_EQ(statusWith([](auto& s) { s.parameters.ac.firstSlotWithTable[2] = 2; }),
            eGXJPEGErrorBadHuffmanTable);
  EXPECT_EQ(statusWith([](auto& s) { s.parameters.dc.slotCount = 1; }),
            eGXJPEGErrorBadHuffmanTable);
  // The MCU row would be read past its end.
  rowStride_ -= 32;
  // With 576 bytes to a row, 16 rows span 9216 bytes, short of the 9728 that an MCU row takes.
  EXPECT_EQ(Encode(settings_), eGXJPEGErrorInvalidArgument);
}

}  // namespace
}  // namespace QUOR::Test
