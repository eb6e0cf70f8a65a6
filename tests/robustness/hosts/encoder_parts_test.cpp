// Every encoder reads the host's pixels only within the bytes that its PixelPartInfo claims, and
// refuses a claim that does not hold the rows. The pixels end at a page that nobody may read, so a
// read beyond them crashes, with or without the sanitizers.

#include <gtest/gtest.h>

#include <functional>

#include "support/jpeg_encoding.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

using Create = std::function<Encoding(MemoryStream&)>;

// Options and Stream are deduced from the three library functions. The lambda copies its captures
// because it outlives this call. Each run makes its own options, which last until the encoder has
// been created and are gone before the caller uses it.
template <class Options, class Stream>
Create Creator(QUORError (*createOptions)(LibraryInstance*, Options**), void (*destroy)(Options*),
               QUORError (*createEncoder)(LibraryInstance*, Stream*, Options*, Encoder**),
               std::function<void(Options*)> configure = {}) {
  return [=](MemoryStream& file) {
    const auto options = Make(createOptions, destroy);
    // An empty std::function throws when called, so encoders without settings skip this.
    if (configure) configure(options.get());
    return Encoding(createEncoder, options.get(), &file);
  };
}

// Rows of 3 bytes' padding, which the last row need not have.
Image Padded(const Image& image) {
  // One-bit images come back unchanged, so tiff_bits runs without the added padding.
  return image.bitDepth == 1 ? image : image.Rearranged(image.order, 0, 3);
}

// The bytes that the rows take up to the last pixel of the last row.
size_t CoveredBytes(const Image& image) {
  // A part of a byte counts as a whole one: 19 one-bit pixels take (19 + 7) / 8 = 3 bytes. The
  // product is formed in 64 bits so that a wide image cannot overflow it.
  const uint64_t lastRow = (uint64_t{image.size.width} * image.bitsPerPixel + 7) / 8;
  // Needs at least one row. For 19 x 11 RGB pixels in padded rows of 60 bytes this gives 10 * 60 +
  // 57 = 657.
  return (image.size.height - 1) * image.rowBytes + lastRow;
}

// When another image may follow.
enum class Next { kNever, kAtOnce, kAfterCall /* to QUOREncoderEncodeNextImage */ };

// An encoder with an image that it accepts. The control test shows that it does, so a refusal in
// the other tests can be put down to the changed claim.
struct PartCase {
  std::string name;
  Create create;
  Image image;
  std::optional<QUORColorSpace> colorSpace = eQUORColorSpaceRGB;  // None: the format takes none.
  // Calls made after the description and before the pixels.
  std::function<void(const Encoding&)> prepare = {};
  bool rows = false;  // Through QUOREncoderEncodeNRows, else as a whole.
  // With kNever the test of a taller second image is skipped.
  Next next = Next::kNever;
};

// GoogleTest also builds the test's name from this, so names must be unique and hold only letters,
// digits and underscores.
void PrintTo(const PartCase& part, std::ostream* out) { *out << part.name; }

void SetPalette(const Encoding& encoding) {
  // Static, so that the pointers passed below stay good after the return. The 256 entries cover
  // every value of an 8-bit index.
  static const ByteVector entries = NoiseImage({256, 1}, 3).bytes;
  static constexpr uint32_t kDepths[] = {8, 8, 8};
  Check(QUOREncoderSetPaletteInfo(encoding, 256, 3, 0, kDepths, 8, entries.data()));
}

// Works on bytes, so it suits 8-bit samples only. 127 becomes 0 and 128 becomes 255, which leaves
// an RGB image at most 2 * 2 * 2 = 8 colours, well within a GIF palette's 256.
Image FewColors(Image image) {
  for (uint8_t& sample : image.bytes) sample = sample < 128 ? 0 : 255;
  return image;
}

std::vector<PartCase> Cases() {
  // 19 pixels fill neither whole bytes at one bit each nor whole tiles: with 16 x 16 tiles the
  // image takes two across, both partly empty.
  constexpr QUORDimension kSize = {19, 11};
  const Image rgb = SmoothImage(kSize, 3);
  const Image rgba = SmoothImage(kSize, 4);
  const auto jpeg = [](uint32_t method) -> Create {
    return [=](MemoryStream& file) {
      return Encoding(QUORLibCreateEncoderForJPEG, MakeJpegOptions({.method = method}).get(),
                      &file);
    };
  };
  const Create png = Creator(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions,
                             QUORLibCreateEncoderForPNG);
  const Create gif = Creator(QUORLibCreateGifEncodeOptions, QUORLibDestroyGifEncodeOptions,
                             QUORLibCreateEncoderForGIF);
  const auto webp = [](QUORWebPCompression compression) {
    // The lambda is wrapped in std::function because Creator could not deduce Options from a bare
    // lambda.
    return Creator(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions,
                   QUORLibCreateEncoderForWEBP, std::function([=](WebPEncodeOptions* options) {
                     Check(QUORWebPEncodeOptionsSetCompressionType(options, compression));
                   }));
  };
  const auto tiff = [](const TiffSettings& settings) -> Create {
    // Copies the settings, since the reference may be to a temporary that is gone when the encoder
    // is created.
    return [=](MemoryStream& file) { return TiffEncoding(settings, &file); };
  };
  const Create bmp = Creator(QUORLibCreateBmpEncodeOptions, QUORLibDestroyBmpEncodeOptions,
                             QUORLibCreateEncoderForBMP);
  const Create icon = Creator(QUORLibCreateIconEncodeOptions, QUORLibDestroyIconEncodeOptions,
                              QUORLibCreateEncoderForICON);
  const Create raw = Creator(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions,
                             QUORLibCreateEncoderForRAW);
  const Create avif = Creator(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions,
                              QUORLibCreateEncoderForAVIF);
  const Create pdf = Creator(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions,
                             QUORLibCreateEncoderForPDF);
  const Create jxr = Creator(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions,
                             QUORLibCreateEncoderForJXR);
  // Fields left out keep the defaults of PartCase. The two cases that write by rows have no next
  // image, so Host::Write sends the header once per encoder.
  return {
      {.name = "jpeg", .create = jpeg(eQUORJpegMethodDefault), .image = rgb},
      {.name = "jpeg_bands", .create = jpeg(eQUORJpegMethodBandTasks), .image = rgb, .rows = true},
      {.name = "png", .create = png, .image = rgba},
      {.name = "png_bands",
       .create = png,
       .image = SmoothImage(kSize, 2, 16),
       .colorSpace = eQUORColorSpaceGrey,
       .rows = true},
      {.name = "gif_colors", .create = gif, .image = FewColors(rgb), .next = Next::kAfterCall},
      {.name = "gif_indices",
       .create = gif,
       .image = NoiseImage(kSize, 1),
       .colorSpace = eQUORColorSpaceIndexed,
       .prepare = SetPalette,
       .next = Next::kAfterCall},
      {.name = "bmp", .create = bmp, .image = rgb, .next = Next::kAtOnce},
      {.name = "ico", .create = icon, .image = rgba, .next = Next::kAtOnce},
      {.name = "tiff", .create = tiff({.tile = {16, 16}}), .image = rgba, .next = Next::kAfterCall},
      {.name = "tiff_bits",
       .create = tiff({.scheme = eQUORTiffCompressionGroup4}),
       .image = NoiseImage(kSize, 1, 1),
       .colorSpace = eQUORColorSpaceGrey,
       .next = Next::kAfterCall},
      {.name = "pdf", .create = pdf, .image = rgb},
      {.name = "raw",
       .create = raw,
       .image = SmoothImage(kSize, 2, 16),
       .colorSpace = std::nullopt,
       .next = Next::kAtOnce},
      {.name = "webp",
       .create = webp(eQUORWebPCompressionLossy),
       .image = rgb,
       .next = Next::kAtOnce},
      {.name = "webp_animated",
       .create = webp(eQUORWebPCompressionAnimated),
       .image = rgba.Rearranged({2, 1, 0, 3}),
       .next = Next::kAtOnce},
      {.name = "avif", .create = avif, .image = SmoothImage({8, 6}, 4), .next = Next::kAtOnce},
      {.name = "jxr", .create = jxr, .image = rgb, .next = Next::kAtOnce},
  };
}

// Describes `image` with a claim of `claimed` bytes, which are all that the host has.
class Host {
 public:
  // Keeps a reference to the case, which must outlive the host.
  Host(const PartCase& part, size_t claimed)
      : encoding_(part.create(file_)), part_(part), claimed_(part.image) {
    // Only the bytes are cut. The row length and the size still describe the full image, so the
    // claim can be too small for them.
    claimed_.bytes.resize(claimed);
    Describe(part.image.size);
  }

  void Describe(QUORDimension size) const {
    Image image = claimed_;
    image.size = size;
    if (part_.colorSpace) {
      encoding_.Describe(image, *part_.colorSpace);
    } else {
      encoding_.Describe(image);
    }
    if (part_.prepare) part_.prepare(encoding_);
  }

  // The whole image, or every row in one band.
  QUORError Write() const {
    // Placed afresh for each call and released on return, so the buffer is there only while the
    // encoder runs.
    const ReadOnlyPixels pixels(claimed_.bytes, 1);
    const void* buffer = pixels.data();
    if (!part_.rows) return QUOREncoderWritePixelPartBuffers(encoding_, &buffer, 1);
    const uint32_t height = part_.image.size.height;
    // The header goes before the rows, and a refusal may come from either call.
    const QUORError header = QUOREncoderWriteHeader(encoding_);
    if (header != eQUORErrorNone) return header;
    const bool isJpeg = part_.name.starts_with("jpeg");
    // JPEG takes the band's height in the last argument and PNG in the one before, with 0 in the
    // other. The choice goes by name, so a JPEG case written by rows must have a name that starts
    // with "jpeg".
    return QUOREncoderEncodeNRows(encoding_, &buffer, 1, isJpeg ? 0 : height, isJpeg ? height : 0);
  }

  const Encoding& encoding() const { return encoding_; }

 private:
  // Declared before the encoder, which writes to it, so that it is created first and destroyed
  // last.
  MemoryStream file_;
  Encoding encoding_;
  const PartCase& part_;
  Image claimed_;
};

using EncoderParts = testing::TestWithParam<PartCase>;
INSTANTIATE_TEST_SUITE_P(, EncoderParts, testing::ValuesIn(Cases()),
                         testing::PrintToStringParamName());

// The control: the rows without the last one's padding are enough.
TEST_P(EncoderParts, ReadOnlyTheRowsThatTheHostHas) {
  // A copy, declared before the host that refers to it.
  PartCase part = GetParam();
  part.image = Padded(part.image);
  const Host host(part, CoveredBytes(part.image));
  EXPECT_EQ(host.Write(), eQUORErrorNone);
}

TEST_P(EncoderParts, RefuseAClaimThatDoesNotHoldTheRows) {
  PartCase part = GetParam();
  part.image = Padded(part.image);
  // One byte short, such as 656 of 657, and nothing at all. Each claim gets a new host, so the
  // first refusal cannot cause the second.
  for (const size_t claimed : {CoveredBytes(part.image) - 1, size_t{0}}) {
    const Host host(part, claimed);
    EXPECT_EQ(host.Write(), eQUORErrorInvalidArgument) << claimed << " bytes";
  }
}

TEST_P(EncoderParts, RefuseRowsShorterThanTheirPixels) {
  const PartCase& part = GetParam();
  const Image& image = part.image;
  const Host host(part, image.bytes.size());
  // One byte less than the pixels need: 56 instead of 57 for RGB, or 2 instead of 3 for one-bit
  // pixels.
  const uint64_t rowBytes = (uint64_t{image.size.width} * image.bitsPerPixel + 7) / 8 - 1;
  // Replaces the layout that the host's constructor set. The byte count stays that of the full
  // image, so only the row length is wrong.
  Check(QUOREncoderSetPixelPartInfoBigFilesSupported(host.encoding(), 0, image.componentCount,
                                                     image.order.data(), image.bitsPerPixel,
                                                     rowBytes, image.bytes.size()));
  EXPECT_EQ(host.Write(), eQUORErrorInvalidArgument);
}

// The claim is held against the size that the next image has.
TEST_P(EncoderParts, RefuseAClaimThatATallerImageOutgrows) {
  const PartCase& part = GetParam();
  if (part.next == Next::kNever) GTEST_SKIP() << "one image a file";
  const Host host(part, part.image.bytes.size());
  // Must succeed, or the refusal below would say nothing about the second image.
  ASSERT_EQ(host.Write(), eQUORErrorNone);
  if (part.next == Next::kAfterCall) Check(QUOREncoderEncodeNextImage(host.encoding()));
  const QUORDimension size = part.image.size;
  // Only the height changes, from 11 to 12 rows for most cases. The layout is not set again, so
  // the claim is still the one made for the first image.
  Check(QUOREncoderSetImageSize(host.encoding(), {size.width, size.height + 1}));
  EXPECT_EQ(host.Write(), eQUORErrorInvalidArgument);
}

// Nobody said where the pixels are, nor how many there are.
TEST_P(EncoderParts, RefuseToWriteBeforeTheLayout) {
  // Does without Host, whose constructor would set the layout. Everything else is supplied,
  // including the palette, so that the layout is all that is lacking.
  const PartCase& part = GetParam();
  MemoryStream file;
  const Encoding encoding = part.create(file);
  Check(QUOREncoderSetImageSize(encoding, part.image.size));
  Check(QUOREncoderSetCommonColorBitDepth(encoding, part.image.bitDepth));
  if (part.colorSpace) Check(QUOREncoderSetColorSpace(encoding, *part.colorSpace));
  if (part.prepare) part.prepare(encoding);
  const ReadOnlyPixels pixels(part.image.bytes, 1);
  const void* buffer = pixels.data();
  EXPECT_EQ(QUOREncoderWritePixelPartBuffers(encoding, &buffer, 1), eQUORErrorInvalidState);
}

}  // namespace
}  // namespace QUOR::Test
