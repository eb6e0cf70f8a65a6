/*
 * Builds the catalogue of encoding recipes: for each of eleven formats a list of named variants,
 * each with a function that opens an encoder on a memory stream and the steps that then drive it.
 * Small factories turn an export and its arguments into a step, and operator+ joins lists of steps
 * in the order in which the encoder will meet them. Steps own copies of their pixels and blocks,
 * because they run long after the functions that built them have returned. Recipes() gathers the
 * variants once; Recipe::Encode later opens the encoder, takes the steps in turn and lets the
 * encoder go.
 */
#include "support/jpeg_encoding.h"
#include "support/jpeg_files.h"
#include "support/reading.h"
#include "support/samples.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

using Step = Recipe::Step;
using Steps = std::vector<Step>;
using Create = std::function<Encoding(MemoryStream&)>;

// Neither side is a multiple of 8 or 16, so there are partial blocks and tiles at the edges: tiles
// of 16 by 16 make a grid of 3 by 2, whose last column is 3 pixels wide and whose last row is 5
// high. The band recipes split the 21 rows into 16 and 5 and must change along with this height.
constexpr QUORDimension kSmall = {35, 21};
// Enough for every encoder that can to share its work among threads.
constexpr QUORDimension kLarge = {300, 270};

struct Variant {
  std::string name;
  Create create;
  Steps steps;
};
using Variants = std::vector<Variant>;

// Makes creators from a format's three exports; each takes what is to be done to the options.
template <class Options, class Stream>
auto Creator(QUORError (*createOptions)(LibraryInstance*, Options**), void (*destroy)(Options*),
             QUORError (*createEncoder)(LibraryInstance*, Stream*, Options*, Encoder**)) {
  // Without an argument the options stay as the library creates them. The inner function copies
  // the export pointers and `configure`, since it runs after this call has returned.
  return [=](std::function<void(Options*)> configure = {}) -> Create {
    return [=](MemoryStream& file) {
      // New options are made on each run, so a recipe can be followed again without meeting the
      // settings of an earlier run. They are released on return, when the Encoding has already
      // been built from them.
      const auto options = Make(createOptions, destroy);
      if (configure) configure(options.get());
      return Encoding(createEncoder, options.get(), &file);
    };
  };
}

// The arguments are kept by value, with the types that the caller wrote rather than those that the
// export declares. A braced list has no type to deduce, so callers spell out QUORPoint{0, top}. A
// pointer would be copied as a mere pointer and its target would have to outlive the step, which
// is why blocks go through SetBlock.
template <class Export, class... Arguments>
Step Call(Export function, Arguments... arguments) {
  return [=](const Encoding& encoding) { Check(function(encoding, arguments...)); };
}

// The parameter is a reference, but the capture copies the bytes, so a temporary such as
// SampleXmp() may be passed. The export takes a signed 32-bit length, which bounds the size of a
// block.
Step SetBlock(QUORError (*set)(Encoder*, const uint8_t*, int32_t), const ByteVector& block) {
  return [=](const Encoding& encoding) {
    Check(set(encoding, block.data(), static_cast<int32_t>(block.size())));
  };
}

// RGB is the default, so images of grey, CMYK or index samples have to name their colour space.
Step Describe(const Image& image, QUORColorSpace colorSpace = eQUORColorSpaceRGB) {
  return [=](const Encoding& encoding) { encoding.Describe(image, colorSpace); };
}

Step Write(const Image& image) {
  return [=](const Encoding& encoding) { encoding.Write(image); };
}

// `top` finds the rows in the image's memory and is not passed on. `first` and `second` reach the
// export as they are, because the codecs differ in their order: for the second band JPEG gets
// first row and count (16, 5), PNG gets count and first row (5, 16).
Step WriteRows(const Image& image, uint32_t top, uint32_t first, uint32_t second) {
  return [=](const Encoding& encoding) {
    // The offset is multiplied in size_t instead of 32 bits. For `top` 16 it is 16 * rowBytes.
    const ReadOnlyPixels pixels(ByteSpan(image.bytes).subspan(size_t{top} * image.rowBytes));
    const void* rows = pixels.data();
    Check(QUOREncoderEncodeNRows(encoding, &rows, 1, first, second));
  };
}

// The left list is taken by value and returned, so shared lists such as `next` in TiffVariants can
// be used in several sums and stay unchanged.
Steps operator+(Steps steps, const Steps& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// Settings stand between description and pixels, so metadata, palettes and resampling are in place
// before the first sample arrives. There is no finishing step here; a recipe that wants one adds
// it.
Steps Whole(const Image& image, const Steps& settings = {},
            QUORColorSpace colorSpace = eQUORColorSpaceRGB) {
  return Steps{Describe(image, colorSpace)} + settings + Steps{Write(image)};
}

Steps Metadata() {
  return {SetBlock(QUOREncoderSetICCProfile, SampleIccProfile()),
          SetBlock(QUOREncoderSetXMPData, SampleXmp()),
          SetBlock(QUOREncoderSetEXIF_1_Data, SampleExif())};
}

Steps Resampling(QUORResamplingMethod method, QUORDimension target) {
  return {Call(QUOREncoderSetImageResampling, method, target)};
}

// The step keeps the entries alive.
Steps FullPalette() {
  // 256 entries of three bytes cover every value of an 8-bit index, so noise can serve as indices
  // without being reduced to a range.
  return {[entries = NoiseImage({256, 1}, 3).bytes](const Encoding& encoding) {
    static constexpr uint32_t kDepths[] = {8, 8, 8};
    Check(QUOREncoderSetPaletteInfo(encoding, 256, 3, 0, kDepths, 8, entries.data()));
  }};
}

// Searching a full palette is slow under the sanitizers.
Image WithFewColors(Image image) {
  // Samples up to 127 become 0 and the others 255, which leaves at most 8 colours with three
  // components and 16 with four. It goes byte by byte, so it is meant for 8-bit samples.
  for (uint8_t& sample : image.bytes) sample = sample < 128 ? 0 : 255;
  return image;
}

Variants JpegVariants() {
  const auto jpeg = [](const JpegSettings& settings = {}) -> Create {
    return [=](MemoryStream& file) {
      // The temporary options live to the end of this full expression, and so through the
      // construction of the Encoding.
      return Encoding(QUORLibCreateEncoderForJPEG, MakeJpegOptions(settings).get(), &file);
    };
  };
  const Image rgb = SmoothImage(kSmall, 3);
  const Image large = SmoothImage(kLarge, 3);
  // The bands recipe writes header and end itself, around rows 0 to 15 and 16 to 20. The cut at
  // row 16 falls between 8-row blocks, even where chroma has half the rows. The last two recipes
  // encode the same picture by different methods.
  return {
      {"metadata", jpeg(), Whole(rgb, Metadata())},
      {"grey_single_thread", jpeg({.method = eQUORJpegMethodSingleThread}),
       Whole(SmoothImage(kSmall, 1), {}, eQUORColorSpaceGrey)},
      {"cmyk_progressive", jpeg({.mode = eQUORJpegModeProgressiveRefinedTwice}),
       Whole(SmoothImage(kSmall, 4), {}, eQUORColorSpaceCMYK)},
      {"tuned", jpeg({.level = eQUORJpegQualityTunedLow, .method = eQUORJpegMethodSingleThread}),
       Whole(rgb)},
      {"resampled", jpeg(), Whole(rgb, Resampling(eQUORResamplingBicubic, {20, 30}))},
      {"bands",
       jpeg({.method = eQUORJpegMethodBandTasks}),
       {Describe(rgb), Call(QUOREncoderWriteHeader), WriteRows(rgb, 0, 0, 16),
        WriteRows(rgb, 16, 16, 5), Call(QUOREncoderFinishEncoding)}},
      {"large", jpeg({.level = 5}), Whole(large)},
      {"large_band_tasks", jpeg({.method = eQUORJpegMethodBandTasks}), Whole(large)}};
}

Variants PngVariants() {
  const auto png = Creator(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions,
                           QUORLibCreateEncoderForPNG);
  // `method` is copied into the inner lambda, which runs when the recipe is followed. `png` may be
  // held by reference, as it is needed only while this function builds its list.
  const auto withPalette = [&](QUORPngPaletteMethod method) {
    return png([=](auto* options) {
      Check(QUORPngEncodeOptionsSetForcedPaletteCreation(options, method, 16));
    });
  };
  const Step privateChunk = [data = SampleXmp()](const Encoding& encoding) {
    Check(QUORWritePrivateChunk(encoding, kSampleChunkName, 3, 6, data.size(), data.data()));
  };
  const Image rgb = SmoothImage(kSmall, 3);
  const Image rgba = SmoothImage(kSmall, 4);
  return {{"metadata", png(), Whole(rgb, Metadata() + Steps{privateChunk})},
          {"grey_16_interlaced", png([](auto* options) {
             Check(QUORPngEncodeOptionsSetInterlaced(options, eQUORPngInterlaceAdam7));
           }),
           Whole(SmoothImage(kSmall, 2, 16), {}, eQUORColorSpaceGrey)},
          {"indexed", png(), Whole(NoiseImage(kSmall, 1), FullPalette(), eQUORColorSpaceIndexed)},
          {"attempted_palette", png([](auto* options) {
             Check(QUORPngEncodeOptionsSetAttemptPaletteCreation(options, 1));
           }),
           Whole(WithFewColors(rgb))},
          {"large_own_palette", withPalette(eQUORPngPaletteOwn), Whole(SmoothImage(kLarge, 4))},
          {"imagequant_palette", withPalette(eQUORPngPaletteLibImageQuant), Whole(rgba)},
          {"resampled", png(), Whole(rgba, Resampling(eQUORResamplingLanczos, {20, 12}))},
          {"bands",
           png(),
           {Describe(rgb), Call(QUOREncoderWriteHeader), WriteRows(rgb, 0, 16, 0),
            WriteRows(rgb, 16, 5, 16), Call(QUOREncoderFinishEncoding)}},
          {"large_parallel",
           png([](auto* options) { Check(QUORPngEncodeOptionsParallelPngEncode(options)); }),
           Whole(SmoothImage(kLarge, 3), Metadata())}};
}

Variants GifVariants() {
  const auto gif = Creator(QUORLibCreateGifEncodeOptions, QUORLibDestroyGifEncodeOptions,
                           QUORLibCreateEncoderForGIF);
  const Steps loop = {
      Call(QUOREncoderSetMetaDataIntegerValue, eQUORFormatGIF, eQUORGifValueLoopCount, 0u)};
  // The second picture of the animation is not described again, so it must keep the size and the
  // component count of the first. Its samples have two levels each, which gives at most 16
  // colours, well within the 256 of a GIF palette.
  return {
      {"indexed", gif(), Whole(NoiseImage(kSmall, 1), FullPalette(), eQUORColorSpaceIndexed)},
      {"animated", gif(),
       Whole(WithFewColors(SmoothImage(kSmall, 4)), loop) +
           Steps{Call(QUOREncoderEncodeNextImage), Write(WithFewColors(NoiseImage(kSmall, 4)))}},
      {"large", gif(), Whole(WithFewColors(SmoothImage(kLarge, 3)))}};
}

Variants BmpVariants() {
  const auto bmp = Creator(QUORLibCreateBmpEncodeOptions, QUORLibDestroyBmpEncodeOptions,
                           QUORLibCreateEncoderForBMP);
  return {{"rgb", bmp(), Whole(SmoothImage(kSmall, 3))},
          {"indexed", bmp(), Whole(NoiseImage(kSmall, 1), FullPalette(), eQUORColorSpaceIndexed)}};
}

Variants IconVariants() {
  const auto icon = Creator(QUORLibCreateIconEncodeOptions, QUORLibDestroyIconEncodeOptions,
                            QUORLibCreateEncoderForICON);
  return {{"rgba", icon(), Whole(SmoothImage(kSmall, 4))},
          {"grey", icon(), Whole(SmoothImage(kSmall, 1), {}, eQUORColorSpaceGrey)}};
}

// A JPEG file's picture moved into tiles, and a pyramid of pixels behind it.
Variant TiffFromCoefficients(const Image& image) {
  const ByteVector jpeg = MakeJpeg(image, {.sampling = kSampling420});
  const Create create = [=](MemoryStream& file) {
    // Quantized coefficients mean something only with the quantization tables of their own file,
    // so the same `jpeg` supplies both. It is decoded in here, not beside MakeJpeg above, because
    // building the catalogue must not call the library.
    const ByteVector tables = Decoding(jpeg).Blob(eQUORFormatJPEG, eQUORJpegBlobTables).value();
    // With 4:2:0 sampling a JPEG MCU covers 16 by 16 pixels, so each tile holds whole MCUs and the
    // coefficients can be regrouped without being coded anew.
    return TiffEncoding({.scheme = eQUORTiffCompressionJPEG,
                         .tile = {16, 16},
                         .method = eQUORResamplingBicubic,
                         .factor = 2,
                         .minimum = {20, 20},
                         .tableBlock = tables},
                        &file);
  };
  // The size is captured by itself, since `image` is a reference that may be gone when the step
  // runs.
  const Step writeCoefficients = [jpeg, size = image.size](const Encoding& tiff) {
    const std::vector<Image> planes = Decoding(jpeg, WantCoefficients).FillParts();
    std::vector<const void*> buffers;
    // These are bare pointers into `planes`, which has to stay alive and unchanged until the write
    // below has returned.
    for (const Image& plane : planes) buffers.push_back(plane.bytes.data());
    // The region is the whole image from its origin, so a single write delivers it. The flag has
    // to be set before that write, as it tells the encoder that coefficients are coming.
    Check(QUOREncoderSetTileInfo(tiff, size, {0, 0}, eQUORTiffBandCoefficients));
    Check(QUOREncoderWritePixelPartBuffers(tiff, buffers.data(), buffers.size()));
  };
  return {"jpeg_tiles",
          create,
          {Describe(image), writeCoefficients, Call(QUOREncoderEncodeNextImage), Write(image)}};
}

Variants TiffVariants() {
  const auto tiff = [](const TiffSettings& settings = {}) -> Create {
    return [=](MemoryStream& file) { return TiffEncoding(settings, &file); };
  };
  // It follows each page of the recipes without a pyramid, the last page included.
  const Steps next = {Call(QUOREncoderEncodeNextImage)};
  const Image rgb = SmoothImage(kSmall, 3);
  // The second LZW page goes through Whole again because its size, depth and colour space differ
  // from the first. In the large recipe, tiles of 160 by 144 cut 300 by 270 into two by two, the
  // last being 140 wide and 126 high.
  return {
      {"lzw_pages", tiff({.scheme = eQUORTiffCompressionLZW, .tile = {16, 16}}),
       Whole(rgb, {SetBlock(QUOREncoderSetICCProfile, SampleIccProfile())}) + next +
           Whole(SmoothImage({9, 7}, 4, 16), {}, eQUORColorSpaceCMYK) + next},
      {"fax", tiff({.scheme = eQUORTiffCompressionGroup4}),
       Whole(NoiseImage(kSmall, 1, 1), {}, eQUORColorSpaceGrey) + next},
      {"pyramid",
       tiff({.tile = {16, 16}, .method = eQUORResamplingBicubic, .factor = 2, .minimum = {10, 10}}),
       Whole(SmoothImage(kSmall, 4))},
      TiffFromCoefficients(rgb),
      {"large", tiff({.tile = {160, 144}}), Whole(WithFewColors(SmoothImage(kLarge, 3))) + next}};
}

Variants WebPVariants() {
  const auto webp = [](QUORWebPCompression compression) {
    return Creator(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions,
                   QUORLibCreateEncoderForWEBP)([=](auto* options) {
      Check(QUORWebPEncodeOptionsSetCompressionType(options, compression));
    });
  };
  // Swaps the first and third components, RGBA to BGRA: (10, 20, 30, 40) becomes (30, 20, 10, 40).
  // Only the frames of the animation are turned round; the still recipes pass their samples in the
  // usual order.
  const Image first = SmoothImage(kSmall, 4).Rearranged({2, 1, 0, 3});
  const Image second = NoiseImage(kSmall, 4).Rearranged({2, 1, 0, 3});
  // Set after the pixels of each frame, and for the last one before the encoding is finished.
  const Step duration =
      Call(QUOREncoderSetMetaDataIntegerValue, eQUORFormatWEBP, eQUORWebPEncodeKeyDuration, 50u);
  return {{"lossy_metadata", webp(eQUORWebPCompressionLossy),
           Whole(SmoothImage(kSmall, 3), Metadata())},
          {"lossless", webp(eQUORWebPCompressionLossless), Whole(SmoothImage(kSmall, 4))},
          {"animated",
           webp(eQUORWebPCompressionAnimated),
           {Describe(first), Write(first), duration, Write(second), duration,
            Call(QUOREncoderFinishEncoding)}}};
}

Variants AvifVariants() {
  const auto avif = Creator(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions,
                            QUORLibCreateEncoderForAVIF);
  // The codec is slow.
  return {{"metadata", avif(), Whole(SmoothImage({8, 8}, 4), Metadata())}};
}

Variants JxrVariants() {
  const auto jxr = Creator(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions,
                           QUORLibCreateEncoderForJXR);
  return {{"rgb", jxr(), Whole(SmoothImage(kSmall, 3))},
          {"cmyk_16", jxr(), Whole(SmoothImage(kSmall, 4, 16), {}, eQUORColorSpaceCMYK)},
          {"planar_alpha_tiled", jxr([](auto* options) {
             Check(QUORJXREncodeOptionsSetAlphaChannelFormat(options, eQUORJXRAlphaPlanar));
             Check(QUORJXREncodeOptionsSetBitStreamOrdering(options, eQUORJXROrderingFrequency));
             Check(QUORJXREncodeOptionsSetTilingSlices(options, 2, 2));
           }),
           Whole(SmoothImage(kSmall, 4))}};
}

Variants PdfVariants() {
  const auto pdf = Creator(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions,
                           QUORLibCreateEncoderForPDF);
  const Image cmyk = SmoothImage(kSmall, 4, 16);
  // Announces the region, then writes just its pixels. Cropped rows are copied into the step, so
  // `cmyk` need not outlive this function.
  const auto band = [&](uint32_t top, uint32_t height) -> Steps {
    const QUORDimension size = {kSmall.width, height};
    return {Call(QUOREncoderSetTileInfo, size, QUORPoint{0, top}, uint8_t{0}),
            Write(cmyk.Cropped({0, top}, size))};
  };
  // The banded image is described once at its full height; rows 0 to 15 and 16 to 20 then make up
  // the 21.
  return {
      {"xmp", pdf(), Whole(SmoothImage(kSmall, 3), {SetBlock(QUOREncoderSetXMPData, SampleXmp())})},
      {"bands", pdf(), Steps{Describe(cmyk, eQUORColorSpaceCMYK)} + band(0, 16) + band(16, 5)}};
}

Variants RawVariants() {
  const auto raw = Creator(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions,
                           QUORLibCreateEncoderForRAW);
  // Leaves the colour space to Encoding::Describe, where the factory above would pass RGB, which
  // the two components of "plain" cannot be.
  const auto resampled = [](const Image& image, QUORResamplingMethod method, QUORDimension target) {
    const Step describe = [=](const Encoding& encoding) { encoding.Describe(image); };
    return Steps{describe} + Resampling(method, target) + Steps{Write(image)};
  };
  const Image large = SmoothImage(kLarge, 3);
  // The targets cover different directions: 300 by 270 shrinks both ways to 140 by 200, grows in
  // width but shrinks in height to 350 by 130, and 12 by 10 grows both ways to 17 by 14.
  return {{"plain", raw(), resampled(NoiseImage(kSmall, 2, 16), eQUORResamplingNone, {})},
          {"blurred", raw([](auto* options) {
             Check(QUORRawEncodeOptionsSetBlurMethod(options, eQUORBlurGaussian, 1.5f));
           }),
           resampled(large, eQUORResamplingCubicParallel, {140, 200})},
          {"bicubic", raw(), resampled(large, eQUORResamplingBicubicAutomatic, {350, 130})},
          {"preserve_details", raw(),
           resampled(SmoothImage({12, 10}, 3), eQUORResamplingPreserveDetails, {17, 14})}};
}

}  // namespace

// The Encoding is destroyed on return, also when a step throws; the remaining steps are then
// skipped and `file` keeps what was written so far.
void Recipe::Encode(MemoryStream& file) const {
  const Encoding encoding = create(file);
  for (const Step& step : steps) step(encoding);
}

// The bytes are taken only after the other overload has returned, so whatever the encoder writes
// while being destroyed is included. A member of a local is not moved by itself, hence std::move.
ByteVector Recipe::Encode() const {
  MemoryStream file;
  Encode(file);
  return std::move(file.written);
}

// Built on the first call, which the language guards against concurrent callers, and kept until
// the program ends, so references to recipes stay valid.
const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> all = [] {
    std::vector<Recipe> recipes;
    // The prefix keeps equal variant names apart: "metadata" becomes "jpeg_metadata",
    // "png_metadata" and "avif_metadata". Creator and steps are moved, which spares another copy
    // of the images they hold.
    const auto add = [&](QUORFormatCode format, const std::string& prefix, Variants variants) {
      for (Variant& variant : variants) {
        recipes.push_back({format, prefix + "_" + variant.name, std::move(variant.create),
                           std::move(variant.steps)});
      }
    };
    add(eQUORFormatJPEG, "jpeg", JpegVariants());
    add(eQUORFormatPNG, "png", PngVariants());
    add(eQUORFormatGIF, "gif", GifVariants());
    add(eQUORFormatBMP, "bmp", BmpVariants());
    add(eQUORFormatICON, "ico", IconVariants());
    add(eQUORFormatTIFF, "tiff", TiffVariants());
    add(eQUORFormatWEBP, "webp", WebPVariants());
    add(eQUORFormatAVIF, "avif", AvifVariants());
    add(eQUORFormatJXR, "jxr", JxrVariants());
    add(eQUORFormatPDF, "pdf", PdfVariants());
    add(eQUORFormatRAW, "raw", RawVariants());
    return recipes;
  }();
  return all;
}

}  // namespace QUOR::Test
