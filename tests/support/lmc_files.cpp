/*
 * Builds LMC documents in memory from a description. BuildLmc writes the header, then the colour
 * mode data, the resources and the layer section, each as a counted block, and last the
 * composite's samples. ImageData encodes both the composite and the layers' channels, plain or
 * with PackBits. SampleLmcFiles feeds BuildLmc with noise images to get a varied set of documents.
 */
#include "support/lmc_files.h"

#include <algorithm>

#include "support/byte_builder.h"

namespace QUOR::Test {
namespace {

// Copying into an image one row high makes each row start on a byte of its own, at depths below 8
// bits too.
ByteVector ChannelRow(const Image& image, uint32_t c, uint32_t y) {
  Image row = Image::Blank({image.size.width, 1}, 1, image.bitDepth);
  for (uint32_t x = 0; x < image.size.width; ++x) row.Set(x, 0, 0, image.At(x, y, c));
  return row.bytes;
}

// Takes a run where the first two bytes are equal, else literals up to the next equal pair. The
// row 5 5 5 7 8 8 gives -128, then -2 5, 0 7 and -1 8. The leading -128 is a code that a decoder
// has to skip.
ByteVector PackBits(ByteSpan row) {
  constexpr int kNoOperation = -128;
  ByteBuilder out;
  out.BE(1, kNoOperation);
  while (!row.empty()) {
    // At most 128 bytes at a time, so that the codes stay within -127 and 127.
    const ByteSpan window = row.first(std::min<size_t>(row.size(), 128));
    const auto differs = [&](uint8_t byte) { return byte != row[0]; };
    ptrdiff_t count = std::ranges::find_if(window, differs) - window.begin();
    if (count > 1) {
      out.BE(1, 1 - count).BE(1, row[0]);
    } else {
      // The first two bytes differ here, or only one is left, so count is at least 1 and the loop
      // advances.
      count = std::ranges::adjacent_find(window) - window.begin();
      out.BE(1, count - 1).Add(row.first(count));
    }
    row = row.subspan(count);
  }
  return out.bytes;
}

// The lengths of all rows of all channels come before the first row, so two builders grow side by
// side. With 3 channels of 2 packed rows, 2 + 12 bytes precede the samples.
ByteVector ImageData(const Image& image, uint32_t firstChannel, uint32_t count, bool packBits) {
  ByteBuilder head;
  ByteBuilder rows;
  head.BE(2, packBits);
  for (uint32_t c = firstChannel; c < firstChannel + count; ++c) {
    for (uint32_t y = 0; y < image.size.height; ++y) {
      const ByteVector row = packBits ? PackBits(ChannelRow(image, c, y)) : ChannelRow(image, c, y);
      if (packBits) head.BE(2, std::ssize(row));
      rows.Add(row);
    }
  }
  return head.Add(rows.bytes).bytes;
}

ByteVector Resources(const std::vector<LmcResource>& resources) {
  ByteBuilder out;
  for (const LmcResource& resource : resources) {
    out.Text("4WIM").BE(2, resource.id).BE(1, std::ssize(resource.name)).Text(resource.name);
    // Name and data are each padded to an even size. The name's length byte counts too: "ab" takes
    // 1 + 2 and one zero. The padding is not part of the data's count.
    out.Zeros(1 - resource.name.size() % 2).Counted(resource.data).Zeros(resource.data.size() % 2);
  }
  return out.bytes;
}

ByteVector LayerInformation(const LmcFile& file) {
  if (file.layers.empty()) return {};
  // The name's 4 bytes, its length byte and the three dots as filler make 8, a multiple of 4.
  const ByteVector extra =
      ByteBuilder().Counted(ByteVector(20)).Counted(ByteVector(8)).BE(1, 4).Text("name...").bytes;
  ByteBuilder records;
  ByteBuilder channels;
  // A negative layer count marks the merged transparency.
  records.BE(2, std::ssize(file.layers) * (file.mergedTransparency ? -1 : 1));
  for (const LmcLayer& layer : file.layers) {
    const QUORDimension size = layer.image.size;
    records.BE(4, layer.top).BE(4, layer.left);
    // Adding in 64 bits keeps the sign: top -5 and height 2 give -3.
    records.BE(4, layer.top + int64_t{size.height}).BE(4, layer.left + int64_t{size.width});
    records.BE(2, std::ssize(layer.channelIds));
    for (uint32_t c = 0; c < layer.channelIds.size(); ++c) {
      const ByteVector data = ImageData(layer.image, c, 1, c % 2 == 1);
      // The length includes the 2 bytes of the compression code. The data itself follows only
      // after the records of all layers.
      records.BE(2, layer.channelIds[c]).BE(4, std::ssize(data));
      channels.Add(data);
    }
    records.Text("4WIM").Zeros(4).BE(1, layer.opacity).Zeros(3).Counted(extra);
  }
  return records.Add(channels.bytes).bytes;
}

ByteVector LayerSection(const LmcFile& file) {
  if (file.layers.empty() && !file.mergedTransparency && file.taggedBlocks.empty()) return {};
  ByteBuilder out;
  out.Counted(LayerInformation(file)).Counted(ByteVector(6)).Add(file.taggedBlocks);
  // Without layers there is no layer count whose sign could carry the flag, so a block does it.
  if (file.layers.empty() && file.mergedTransparency) out.Text("4WIM").Text("Mtrn").Counted({});
  return out.bytes;
}

}  // namespace

ByteVector BuildLmc(const LmcFile& file) {
  const Image& image = file.composite;
  ByteBuilder out;
  out.Text("4WLC").BE(2, 1).Zeros(6).BE(2, image.componentCount);
  out.BE(4, image.size.height).BE(4, image.size.width).BE(2, image.bitDepth).BE(2, file.mode);
  out.Counted(file.colorModeData).Counted(Resources(file.resources)).Counted(LayerSection(file));
  return out.Add(ImageData(image, 0, image.componentCount, file.packBits)).bytes;
}

Image LmcTestImage(QUORDimension size, uint32_t channelCount, uint32_t depth, uint32_t seed) {
  Image image = NoiseImage(size, channelCount, depth, seed);
  // In every second row all but the first third is set to the maximum. At width 9, x from 3 to 8
  // becomes one run for PackBits, behind 3 bytes of noise at 8 bits.
  for (uint32_t y = 0; y < size.height; y += 2) {
    for (uint32_t x = size.width / 3; x < size.width; ++x) {
      for (uint32_t c = 0; c < channelCount; ++c) image.Set(x, y, c, (1u << depth) - 1);
    }
  }
  return image;
}

std::vector<ByteVector> SampleLmcFiles() {
  struct Kind {
    uint16_t mode;
    int16_t colors;
    uint32_t depth;
  };
  constexpr Kind kKinds[] = {{kLmcBitmap, 1, 1},  {kLmcBitmap, 1, 16}, {kLmcGrey, 1, 8},
                             {kLmcIndexed, 1, 8}, {kLmcRgb, 3, 8},     {kLmcRgb, 3, 16},
                             {kLmcCmyk, 4, 8},    {kLmcCmyk, 4, 16},   {kLmcLab, 3, 8}};
  std::vector<ByteVector> files;
  for (const Kind& kind : kKinds) {
    // One channel more than the mode has colours, for the merged transparency.
    LmcFile file = {.mode = kind.mode,
                    .composite = LmcTestImage({9, 3}, kind.colors + 1, kind.depth),
                    .mergedTransparency = true};
    if (kind.mode == kLmcIndexed) {
      file.colorModeData = NoiseImage({256, 3}, 1).bytes;
      file.resources = {{1047, {0, 255}}};
    }
    files.push_back(BuildLmc(file));

    // The ids must match the image's components in number and order: for three colours they are
    // -1, 0, 1, 2, -2.
    LmcLayer layer = {.channelIds = {-1},
                      .image = LmcTestImage({4, 2}, kind.colors + 2, kind.depth),
                      .opacity = 200};
    for (int16_t id = 0; id < kind.colors; ++id) layer.channelIds.push_back(id);
    layer.channelIds.push_back(-2);
    // The second document keeps everything from the first and adds a layer, PackBits and more
    // resources.
    file.layers = {layer};
    file.packBits = true;
    for (const uint16_t id : {1039, 1058, 1059, 1060, 1061}) {
      file.resources.push_back({id, {1, 2, 3}, "ab"});
    }
    files.push_back(BuildLmc(file));
  }
  return files;
}

}  // namespace QUOR::Test
