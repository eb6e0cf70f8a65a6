/*
 * Gathers starting payloads for the decoding and encoding targets. FileSeeds joins corpus files,
 * the tests' samples and recipes, and files made here to reach further layouts, then drops the
 * large ones. EngineSeeds adds one specially split JPEG to the JPEG files. MaterialSeeds instead
 * makes payloads in the layout that Material takes apart, and does not go through the size limit.
 */
#include "seeds.h"

#include "support/byte_builder.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/jpeg_files.h"
#include "support/libtiff_judge.h"
#include "support/samples.h"
#include "support/webp_files.h"

namespace QUOR::Fuzz {
namespace {

using namespace Test;
using Files = std::vector<ByteVector>;

// In bytes. FileSeeds applies it to what it has gathered from every source, made files included.
constexpr size_t kLargestSeed = 16000;

void Append(Files& files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
}

// The files in a folder of the corpus and below it, but not its expected pictures.
Files CorpusFiles(const std::string& folder) {
  Files files;
  // Without the corpus, or without this folder in it, the made files alone serve as seeds.
  if (!HasCorpus() || !exists(CorpusPath(folder))) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusPath(folder))) {
    const Path& path = entry.path();
    const bool expectation = path.parent_path().filename() == "expected" ||
                             path.extension() == ".rgba" || path.extension() == ".conf";
    if (entry.is_regular_file() && !expectation) files.push_back(ReadFile(path));
  }
  return files;
}

// Each sampling in each kind of scan, and frames that are flat, to be small, but wide or tall
// enough to be worked in tiles and bands.
Files MoreJpegs() {
  using Sampling = std::vector<Libjpeg::Sampling>;
  const Image rgb = SmoothImage({35, 34}, 3);
  Files files;
  for (const Sampling& sampling :
       {Sampling{{1, 2}}, {{2, 1}}, {{4, 1}}, {{3, 2}}, {{2, 2}, {2, 1}}, {{1, 1}, {2, 2}}}) {
    // One options object serves the four files of a sampling, and its changes add up: plain, then
    // with restarts, then with restarts and separate scans, then progressive, still with restarts.
    Libjpeg::WriteOptions options = {.quality = 30, .sampling = sampling, .optimize = true};
    files.push_back(MakeJpeg(rgb, options));
    options.restartRows = 1;
    files.push_back(MakeJpeg(rgb, options));
    options.scans = {{{0}}, {{1, 2}}};
    files.push_back(MakeJpeg(rgb, options));
    // The scan list of the previous file must go, so that the progressive one is not written with
    // it.
    options.scans = {};
    options.progressive = true;
    files.push_back(MakeJpeg(rgb, options));
  }
  // Each transform number is paired with both component counts, including pairs that do not belong
  // together, since the segment is added as it stands.
  for (const uint8_t transform : {0, 1, 2}) {
    for (const uint32_t components : {3, 4}) {
      files.push_back(MakeJpeg(SmoothImage({20, 18}, components),
                               {.optimize = true, .segments = {TransformSegment(transform)}}));
    }
  }
  for (const QUORDimension size : {QUORDimension(1600, 17), {17, 600}, {400, 300}}) {
    const Image flat = Image::Blank(size, 3);
    files.push_back(MakeJpeg(flat, {.sampling = kSampling420, .optimize = true}));
    files.push_back(MakeJpeg(flat, {.restartRows = 1, .optimize = true}));
    files.push_back(MakeJpeg(flat, {.sampling = {{2, 1}}, .progressive = true}));
  }
  files.push_back(MakeJpeg(rgb, {.quality = 2, .forceBaseline = false}));
  files.push_back(MakeJpeg(NoiseImage({16, 16}, 1), {.quality = 100, .progressive = true}));
  return files;
}

// Each kind of pixel in each compression that takes it, in strips and in tiles.
Files MoreTiffs() {
  struct Kind {
    uint16_t photometric;
    uint32_t components;
    std::vector<uint16_t> extraSamples;
  };
  const Kind kinds[] = {
      {PHOTOMETRIC_MINISBLACK, 1}, {PHOTOMETRIC_MINISBLACK, 2, {EXTRASAMPLE_UNASSALPHA}},
      {PHOTOMETRIC_RGB, 3},        {PHOTOMETRIC_RGB, 4, {EXTRASAMPLE_ASSOCALPHA}},
      {PHOTOMETRIC_SEPARATED, 4},  {PHOTOMETRIC_SEPARATED, 5, {EXTRASAMPLE_ASSOCALPHA}}};
  Files files;
  for (const Kind& kind : kinds) {
    // The empty dimension stands for strips. At 18 by 20 pixels, strips of 8 rows make three, the
    // last with 4 rows, and tiles of 16 make two by two, so both layouts have partly filled pieces
    // at the edge.
    for (const QUORDimension tile : {QUORDimension(), {16, 16}}) {
      const auto add = [&](uint16_t compression, uint32_t depth, uint16_t predictor) {
        files.push_back(Libtiff::Write({.image = Image::Blank({18, 20}, kind.components, depth),
                                        .photometric = kind.photometric,
                                        .compression = compression,
                                        .tile = tile,
                                        .rowsPerStrip = 8,
                                        .extraSamples = kind.extraSamples,
                                        .predictor = predictor}));
      };
      add(COMPRESSION_ADOBE_DEFLATE, 8, PREDICTOR_HORIZONTAL);
      add(COMPRESSION_LZW, 16, PREDICTOR_NONE);
      // Leaves out the separated kind with alpha, whose five components are too many for this
      // compression.
      if (kind.components <= 4) add(COMPRESSION_JPEG, 8, PREDICTOR_NONE);
    }
  }
  return files;
}

Files MoreFiles(QUORFormatCode format) {
  switch (format) {
    case eQUORFormatJPEG:
      return MoreJpegs();
    case eQUORFormatTIFF:
      return MoreTiffs();
    case eQUORFormatWEBP:
      return {RandomWebPAnimation({12, 10}, 6, 1), RandomWebPAnimation({12, 10}, 6, 2)};
    default:
      return {};
  }
}

}  // namespace

Files FileSeeds(QUORFormatCode format, const std::string& corpusFolder) {
  Files files = CorpusFiles(corpusFolder);
  for (const Sample& sample : Samples()) {
    if (sample.format == format) files.push_back(sample.file);
  }
  for (const Recipe& recipe : Recipes()) {
    if (recipe.format == format) files.push_back(recipe.Encode());
  }
  Append(files, MoreFiles(format));
  // Runs last, so that no source gets round the limit.
  std::erase_if(files, [](const ByteVector& file) { return file.size() > kLargestSeed; });
  return files;
}

Files EngineSeeds() {
  constexpr uint8_t kBaselineFrame = 0xC0;
  Files files = FileSeeds(eQUORFormatJPEG, "jpeg");
  ByteVector split = MakeJpeg(SmoothImage({20, 18}, 3), {.optimize = true});
  // Puts an end-of-image and a start-of-image marker in front of the frame header. What stood
  // before the frame, such as the quantization tables, becomes a stream of its own, and the frame
  // follows in a second one. The file must be baseline for the marker to be found.
  split.insert(split.begin() + FindJpegMarker(split, kBaselineFrame), {0xFF, 0xD9, 0xFF, 0xD8});
  files.push_back(split);
  return files;
}

Files MaterialSeeds() {
  const ByteVector noise = NoiseImage({1201, 1}, 1).bytes;
  // As coefficients, these are small enough for every Huffman table.
  const ByteVector faint = {1, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0};
  Files payloads = {
      noise, faint, SmoothImage({19, 19}, 3).bytes, {0, 1, 2, 3, 2}, SampleIccProfile()};
  // Grey, full colour, subsampled colour and four components give table blocks with different
  // component counts and sampling factors.
  for (const ByteVector& jpeg : {MakeJpeg(SmoothImage({8, 8}, 1)), MakeJpeg(SmoothImage({8, 8}, 3)),
                                 MakeJpeg(SmoothImage({8, 8}, 3), {.sampling = kSampling420}),
                                 MakeJpeg(SmoothImage({8, 8}, 4), {.sampling = {{2, 1}}})}) {
    const ByteVector tables = *Decoding(jpeg).Blob(eQUORFormatJPEG, eQUORJpegBlobTables);
    // The tables must come first, because Material cuts them off the front and takes the rest as
    // samples.
    payloads.push_back(ByteBuilder().Add(tables).Add(faint).bytes);
    payloads.push_back(ByteBuilder().Add(tables).Add(noise).bytes);
  }
  return payloads;
}

}  // namespace QUOR::Fuzz
