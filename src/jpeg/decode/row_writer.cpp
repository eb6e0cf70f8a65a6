/*
 * Turns the coefficients of one MCU row into the caller's planes, either copied as they are or put
 * through the inverse transform, upsampling and colour conversion. The constructor fixes the tile
 * width, the kernels and the scratch layout, and Write then works from left to right. In each tile
 * TransformTile must run first, because ConvertTile reads the samples it left in the scratch
 * memory. Writing changes no member, so concurrent calls need only a scratch array each and
 * different rows.
 */
#include "jpeg/decode/row_writer.h"

#include <algorithm>
#include <cstring>

#include "jpeg/decode/upsample.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

using QUOR::Impl::RoundUp;

// A row is worked in tiles that stay in the cache. Their edges show in the output, as the ends of
// the upsampling filters and of the vector rules' runs, so they depend on the frame alone.
constexpr uint32_t kMinTileWidth = 768;  // A multiple of every MCU width.
constexpr uint32_t kMaxTileWidth = 4608;

// Comparing neighbours is enough: if any two of these components differ, some adjacent pair does.
// A lone component leaves an empty span and gives false.
bool HasUnequalChroma(const Frame& frame) {
  const auto differ = [](const Component& a, const Component& b) {
    return a.h != b.h || a.v != b.v;
  };
  const auto chroma = frame.Components().subspan(1);
  return std::ranges::adjacent_find(chroma, differ) != chroma.end();
}

// Both width limits are multiples of 768, so the final division is exact. A banded frame 8000 wide
// with MCUs of 16 gets 2000, or 125 MCUs; unequal chroma raises that to 2304, or 144 MCUs.
uint32_t CountTileMcus(const Frame& frame, GXJPEGUpsamplingFilter filter, bool isBanded) {
  uint32_t width = kMinTileWidth;
  if (isBanded) {
    width = std::clamp(RoundUp((frame.width + 3) / 4, frame.McuWidth()), width, kMaxTileWidth);
    if (HasUnequalChroma(frame)) width = RoundUp(width, kMinTileWidth);
  } else if (!frame.IsProgressive() && filter != eGXJPEGUpsampleReplicate) {
    // One tile spans the whole row here, so the interpolating filters meet no tile edge inside the
    // image.
    return frame.mcusAcross;
  }
  return std::min(width / frame.McuWidth(), frame.mcusAcross);
}

VectorRules SelectVectorRules(const Frame& frame, const OutputRequest& request, bool isBanded) {
  // A sequential frame of several scans has a run for each MCU; other frames one for each tile.
  const bool isByMcu = !isBanded && !frame.IsProgressive();
  return {.forYCbCr = true,
          .forGreyToRgb = request.planes.columnStride == 1,
          .forYcckToCmyk = !isByMcu && request.scale.BlockSide() > 1,
          .runWidth = isByMcu ? frame.maxH * request.scale.BlockSide() : SIZE_MAX};
}

// Adding before rounding leaves at least kRowPadding spare elements, even where the count is
// already a multiple.
size_t PaddedPitch(size_t count) { return RoundUp(count + kRowPadding, kRowPadding); }

}  // namespace

// Initialisers rely on the declaration order: tileMcus_ and converter_ feed later members, and
// rowPitch_ must precede scratchSamples_. The header must outlive the writer, since frame_ refers
// into it.
RowWriter::RowWriter(const Header& header, const GXJPEGDecodeOptions& options,
                     const OutputRequest& request, bool isBanded)
    : frame_(header.frame),
      request_(request),
      tileMcus_(CountTileMcus(frame_, request.filter, isBanded)),
      idct_(SelectIDCT(request.scale.BlockSide(),
                       options.simdEnabled && options.alternateSimdPath == 1)),
      converter_(
          request.format, frame_.componentCount, header.transform,
          options.simdEnabled ? SelectVectorRules(frame_, request, isBanded) : VectorRules{}),
      sink_(request.planes, converter_.ChannelCount()),
      rowPitch_(PaddedPitch(tileMcus_ * frame_.maxH * request.scale.BlockSide())),
      scratchSamples_(2 * kMaxComponents * rowPitch_) {
  for (uint32_t c = 0; c < frame_.componentCount; ++c) {
    const Component& component = frame_.components[c];
    planes_[c] = {.quantizer = Quantizer(header.quantizers[c].value_or(QuantTable{})),
                  .offset = scratchSamples_,
                  .stride = PaddedPitch(tileMcus_ * component.h * request.scale.BlockSide())};
    // The running total serves as the next plane's offset and ends as the size of the whole
    // scratch memory.
    scratchSamples_ += planes_[c].stride * component.v * request.scale.BlockSide();
  }
}

void RowWriter::Write(const Block* blocks, uint32_t mcuRow, RowScratch& scratch) const {
  if (request_.wantsCoefficients) return CopyCoefficients(blocks, mcuRow);
  if (scratch.size() < scratchSamples_) scratch = RowScratch(scratchSamples_);
  for (uint32_t mcu = 0; mcu < frame_.mcusAcross; mcu += tileMcus_) {
    const uint32_t count = std::min(tileMcus_, frame_.mcusAcross - mcu);
    TransformTile(blocks, mcu, count, scratch.data());
    ConvertTile(mcuRow, mcu, count, scratch.data());
  }
}

void RowWriter::CopyCoefficients(const Block* blocks, uint32_t mcuRow) const {
  const int64_t firstRow = (mcuRow - request_.firstMcuRow) * frame_.McuHeight();
  for (uint32_t c = 0; c < frame_.componentCount; ++c) {
    const Component& component = frame_.components[c];
    const size_t lineBytes = component.h * sizeof(Block);
    // Every component fills maxH * maxV blocks per MCU. With 2x2 luma, a 1x1 chroma component gets
    // one real block and three of zeros.
    const size_t spareBytes =
        (frame_.maxH * frame_.maxV - component.h * component.v) * sizeof(Block);
    const Block* in = blocks + component.firstBlock;
    uint8_t* out = request_.planes.planes[c] + firstRow * request_.planes.rowStride;
    for (uint32_t mcu = 0; mcu < frame_.mcusAcross; ++mcu, in += component.h) {
      for (uint32_t y = 0; y < component.v; ++y, out += lineBytes) {
        std::memcpy(out, in + y * component.blocksPerLine, lineBytes);
      }
      out = std::fill_n(out, spareBytes, 0);
    }
  }
}

void RowWriter::TransformTile(const Block* blocks, uint32_t firstMcu, uint32_t mcuCount,
                              Sample* scratch) const {
  for (uint32_t c = 0; c < converter_.InputCount(); ++c) {
    const Component& component = frame_.components[c];
    const Plane& plane = planes_[c];
    const Block* const first = blocks + component.firstBlock + firstMcu * component.h;
    for (uint32_t y = 0; y < component.v; ++y) {
      idct_(first + y * component.blocksPerLine, mcuCount * component.h, plane.quantizer,
            scratch + plane.offset + y * request_.scale.BlockSide() * plane.stride, plane.stride);
    }
  }
}

void RowWriter::ConvertTile(uint32_t mcuRow, uint32_t firstMcu, uint32_t mcuCount,
                            Sample* scratch) const {
  const Scale scale = request_.scale;
  const uint32_t side = scale.BlockSide();
  const uint32_t mcuWidth = frame_.maxH * side;
  const uint32_t mcuHeight = frame_.maxV * side;
  const uint32_t left = firstMcu * mcuWidth;
  const uint32_t width = std::min(mcuCount * mcuWidth,
                                  scale.Side(frame_.width, frame_.mcusAcross * frame_.maxH) - left);
  const uint32_t height = std::min(
      mcuHeight, scale.Side(frame_.height, frame_.mcusDown * frame_.maxV) - mcuRow * mcuHeight);
  const uint32_t top = (mcuRow - request_.firstMcuRow) * mcuHeight;
  const GXJPEGUpsamplingFilter filter = side > 1 ? request_.filter : eGXJPEGUpsampleReplicate;
  // Rounding down can leave the last tile empty: at half scale a frame 769 wide has 384 columns,
  // all taken by a first tile of 768 pixels.
  if (width == 0) return;

  ChannelRows channels;
  for (size_t c = 0; c < channels.size(); ++c) {
    channels[c] = reinterpret_cast<uint8_t*>(scratch + (kMaxComponents + c) * rowPitch_);
  }
  SampleRows rows = {};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t c = 0; c < converter_.InputCount(); ++c) {
      const Component& component = frame_.components[c];
      const uint32_t repeat = frame_.maxV / component.v;
      // Rows persist between passes, so a component with half the lines is fetched on even y and
      // reused on odd y. Vertical upsampling is thus repetition, whatever the filter.
      if (y % repeat != 0) continue;
      rows[c] = scratch + planes_[c].offset + y / repeat * planes_[c].stride;
      if (component.h == frame_.maxH) continue;
      Sample* const wide = scratch + c * rowPitch_;
      UpsampleRow(rows[c], wide, mcuCount * component.h * side, frame_.maxH / component.h, filter);
      rows[c] = wide;
    }
    sink_.Store(converter_.Convert(rows, channels, width), left, top + y, width);
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
