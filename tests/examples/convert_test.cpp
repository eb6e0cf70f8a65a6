#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/avif_files.h"
#include "support/byte_builder.h"
#include "support/decoding.h"
#include "support/encoding.h"
#include "support/files.h"
#include "support/giflib.h"
#include "support/heif_files.h"
#include "support/jpeg_files.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"
#include "support/samples.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

using testing::HasSubstr;

struct Outcome {
  int status;
  std::string output;  // Both streams.
};

// A block of EXIF whose first directory holds only the orientation, 1 to 8.
ByteVector ExifWithOrientation(uint16_t orientation) {
  return ByteBuilder()
      .Text("II*")
      .LE(1, 0)
      .LE(4, 8)
      .LE(2, 1)
      .LE(2, 0x112)
      .LE(2, 3)
      .LE(4, 1)
      .LE(2, orientation)
      .LE(2, 0)
      .LE(4, 0)
      .bytes;
}

// The names as the items of a Python list.
std::string Joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += "'" + name + "', ";
  return list;
}

// The picture laid on white, as the converter lays it for a format without alpha.
Image OnWhite(const Image& rgba) {
  Image flat = rgba;
  for (uint32_t i = 0; i < flat.bytes.size(); i += 4) {
    const uint32_t alpha = flat.bytes[i + 3];
    for (uint32_t c = 0; c < 3; ++c) {
      flat.bytes[i + c] = static_cast<uint8_t>(255 - (255 - flat.bytes[i + c]) * alpha / 255);
    }
    flat.bytes[i + 3] = 255;
  }
  return flat;
}

// A TIFF file of grey and associated alpha, as libtiff reads its samples, laid on white in 8 bits.
Image GreyTiffOnWhite(const ByteVector& file) {
  const Libtiff::Page page = Libtiff::Read(file).at(0);
  EXPECT_EQ(page.photometric, PHOTOMETRIC_MINISBLACK);
  EXPECT_THAT(page.extraSamples, testing::ElementsAre(EXTRASAMPLE_ASSOCALPHA));
  const Image& samples = page.image;
  const uint32_t full = (1u << samples.bitDepth) - 1;
  Image flat = Image::Blank(samples.size, 4);
  for (uint32_t y = 0; y < samples.size.height; ++y) {
    for (uint32_t x = 0; x < samples.size.width; ++x) {
      const uint32_t white = samples.At(x, y, 0) + full - samples.At(x, y, 1);
      for (uint32_t c = 0; c < 3; ++c) flat.Set(x, y, c, (white * 255 + full / 2) / full);
      flat.Set(x, y, 3, 255);
    }
  }
  return flat;
}

// A P5 or P6 file of 8-bit samples, as RGBA.
Image ReadPnm(const ByteVector& file) {
  std::istringstream in(std::string(file.begin(), file.end()));
  std::string kind;
  uint32_t width = 0, height = 0, full = 0;
  in >> kind >> width >> height >> full;
  in.get();
  const uint32_t channels = kind == "P6" ? 3 : 1;
  EXPECT_TRUE((kind == "P5" || kind == "P6") && full == 255) << kind;
  Image image = Image::Blank({width, height}, 4);
  for (uint32_t i = 0; i < width * height; ++i) {
    char samples[3] = {};
    in.read(samples, channels);
    for (uint32_t c = 0; c < 3; ++c) image.bytes[4 * i + c] = samples[channels == 3 ? c : 0];
    image.bytes[4 * i + 3] = 255;
  }
  return image;
}

class Convert : public testing::Test {
 protected:
  Outcome Run(const std::string& arguments) const {
    const ToolResult result =
        RunTool("(cd '" + (folder_ / "").string() + "' && " + prefix_ + "'" QUOR_CONVERT "' " +
                arguments + ") 2>&1; echo \"exit $?\"");
    const size_t end = result.output.rfind("exit ");
    return {std::stoi(result.output.substr(end + 5)), result.output.substr(0, end)};
  }
  Outcome Run(const Path& in, const Path& out, const std::string& more = "") const {
    const auto quoted = [&](const Path& name) { return "'" + (folder_ / name).string() + "' "; };
    return Run(quoted(in) + quoted(out) + more);
  }

  // Into the format, and from there into PNG for libpng to read.
  Image Through(const std::string& extension, const Path& in, const std::string& more = "") const {
    EXPECT_THAT(Run(in, "middle" + extension, more).output, HasSubstr(" x "));
    EXPECT_THAT(Run("middle" + extension, "back.png").output, HasSubstr(" x "));
    return ReadWithLibpng(ReadFile(folder_ / "back.png"), LibpngPixels::kRgba8);
  }

  // What Pillow reads from each file, as RGBA, with its mode before that conversion; `turned`
  // first turns it as its EXIF orientation asks.
  struct Reading {
    std::string mode;
    Image image;
  };
  std::vector<Reading> ReadWithPillow(const std::vector<std::string>& names,
                                      bool turned = false) const {
    const ToolResult result = RunPillow(folder_, R"(
from PIL import Image, ImageOps
for name in [)" + Joined(names) + R"(]:
    try:
        image = Image.open(name)
    except Exception:
        print('unreadable 0 0')
        continue
    mode = image.mode
    if )" + (turned ? "True" : "False") + R"(:
        image = ImageOps.exif_transpose(image)
    if mode.startswith('I;16'):
        high = image.tobytes()[0 if mode == 'I;16B' else 1::2]
        image = Image.frombytes('L', image.size, high)
    elif mode == 'I':
        image = image.point(lambda v: v * (1 / 257)).convert('L')
    image = image.convert('RGBA')
    open(name + '.rgba', 'wb').write(image.tobytes())
    print(mode, *image.size)
)");
    EXPECT_TRUE(result.succeeded) << result.output;
    std::istringstream lines(result.output);
    std::vector<Reading> readings;
    for (const std::string& name : names) {
      Reading reading;
      QUORDimension size;
      lines >> reading.mode >> size.width >> size.height;
      reading.image = Image::Blank(size, 4);
      if (result.succeeded && reading.mode != "unreadable") {
        reading.image.bytes = ReadFile(folder_ / (name + ".rgba"));
      }
      readings.push_back(std::move(reading));
    }
    return readings;
  }

  TemporaryFolder folder_;
  std::string prefix_;  // Put before the command.
};

TEST_F(Convert, EveryKindOfPixelGoesIntoEveryFormat) {
  for (const auto& [components, depth] : {std::pair{1, 16}, {2, 8}, {3, 8}, {4, 16}}) {
    // Opaque, so that formats without alpha show the same.
    Image image = SmoothImage({48, 32}, components, depth);
    for (uint32_t i = 0; i < 48 * 32 && components % 2 == 0; ++i) {
      image.Set(i % 48, i / 48, components - 1, (1 << depth) - 1);
    }
    const ByteVector file = WriteWithLibpng(image);
    WriteFile(folder_ / "in.png", file);

    for (const char* format : {".png", ".JPG", ".gif", ".bmp", ".ico", ".tif", ".webp", ".avif"}) {
      EXPECT_GT(Psnr(Through(format, "in.png"), ReadWithLibpng(file, LibpngPixels::kRgba8)), 24)
          << format << components;
    }
    for (const char* name : {"out.jxr", "out.pdf", "out.raw"}) {
      EXPECT_EQ(Run("in.png", name).status, 0) << name << components;
    }
    EXPECT_EQ(ReadFile(folder_ / "out.raw"), image.bytes);
  }
}

TEST_F(Convert, TakesEveryDecodersOutputButLab) {
  for (const Sample& sample : Samples()) {
    WriteFile(folder_ / "in", sample.file);
    SCOPED_TRACE(sample.name);
    // Deeper files open only with their depth reduced, as the example asks.
    const Decoding decoding(sample.file, [](DecodeOptions* options) {
      QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits);
    });
    const bool isLab = decoding.Ask(QUORDecoderGetColorSpace) == eQUORColorSpaceLab;
    const Outcome result = Run("in", "out.png");
    EXPECT_EQ(result.status == 0, !isLab) << sample.name << ": " << result.output;
    if (isLab) {
      EXPECT_THAT(result.output, HasSubstr("colours that the converter cannot convert"));
    }
  }
}

// Every output that Pillow reads, from a file of every kind that the tests make, shows what the
// converter's PNG of the same file shows, in colours and not inks. JPEG is read by djpeg as well.
TEST_F(Convert, OthersReadWhatItWritesInRgb) {
  // A lossy format is held against its own picture, as this library reads it back, and loosely
  // against the input, whose noise it cannot keep. Others are at most 2 apart, for the rounding
  // of 16 bits and of white.
  struct Output {
    const char* extension;
    double leastPsnr;
    bool isLossy = false;
  };
  constexpr Output kOutputs[] = {{".jpg", 12, true}, {".gif", 12}, {".bmp", 0},
                                 {".ico", 0},        {".tif", 0},  {".webp", 12, true}};
  for (const Sample& sample : Samples()) {
    if (!sample.IsSmall()) continue;
    SCOPED_TRACE(sample.name);
    WriteFile(folder_ / "in", sample.file);
    if (Run("in", "reference.png").status != 0) continue;  // Lab, which the test above covers.
    std::vector<std::string> names = {"reference.png"};
    for (const Output& output : kOutputs) {
      names.push_back(std::string("out") + output.extension);
      ASSERT_EQ(Run("in", names.back()).status, 0) << names.back();
    }
    for (const Output& output : kOutputs) {
      if (!output.isLossy) continue;
      names.push_back(std::string("out") + output.extension + ".png");
      ASSERT_EQ(Run(std::string("out") + output.extension, names.back()).status, 0);
    }
    const std::vector<Reading> readings = ReadWithPillow(names);
    const Image reference = OnWhite(readings[0].image);
    for (size_t i = 1; i <= std::size(kOutputs); ++i) {
      const Output& output = kOutputs[i - 1];
      SCOPED_TRACE(names[i] + " in Pillow's mode " + readings[i].mode);
      // The library writes alpha in TIFF associated, as TIFF prefers it, and Pillow has no mode
      // for grey with associated alpha: it refuses the file as an "unknown pixel mode". libtiff
      // reads it instead. CMYK is what every TIFF reader knows.
      const bool isTiff = output.extension == std::string(".tif");
      const bool isGreyTiff = isTiff && readings[i].mode == "unreadable";
      if (!isGreyTiff) {
        EXPECT_THAT(readings[i].mode, testing::AnyOf("RGB", "RGBA", "L", "LA", "P", "I;16", "I;16B",
                                                     isTiff ? "CMYK" : "RGB"));
      }
      const Image seen =
          isGreyTiff ? GreyTiffOnWhite(ReadFile(folder_ / names[i])) : OnWhite(readings[i].image);
      ASSERT_EQ(seen.size, reference.size);
      if (output.leastPsnr == 0) {
        EXPECT_LE(MaxDifference(seen, reference), 2);
      } else {
        EXPECT_GT(Psnr(seen, reference), output.leastPsnr);
      }
      const auto own = std::ranges::find(names, names[i] + ".png");
      if (output.isLossy) {
        EXPECT_GT(Psnr(seen, OnWhite(readings[own - names.begin()].image)), 30);
      }
    }
    const ToolResult djpeg = RunTool("djpeg '" + (folder_ / "out.jpg").string() + "' >'" +
                                     (folder_ / "out.pnm").string() + "'");
    ASSERT_TRUE(djpeg.succeeded) << djpeg.output;
    const auto own = std::ranges::find(names, "out.jpg.png") - names.begin();
    EXPECT_GT(Psnr(ReadPnm(ReadFile(folder_ / "out.pnm")), OnWhite(readings[own].image)), 30);
  }
}

TEST_F(Convert, ShrinksAndKeepsAlphaOrLaysItOnWhite) {
  const Image kept = Through(".tif", QUOR_EXAMPLES "/hills.png", "--fit 100");
  EXPECT_EQ(kept.size, QUORDimension(100, 63));
  EXPECT_LT(kept.At(0, 0, 3), 5);

  const Image flattened = Through(".bmp", QUOR_EXAMPLES "/hills.png", "--fit 1000");
  EXPECT_EQ(flattened.size, QUORDimension(320, 200));
  EXPECT_EQ(flattened.Cropped({}, {1, 1}).bytes, ByteVector(4, 255));
}

// Each EXIF orientation, in each format whose files carry one, comes out as Pillow turns it.
TEST_F(Convert, TurnsPhotosUpright) {
  const Image photo = SmoothImage({24, 16}, 3);
  const auto exif = [](uint16_t orientation) {
    return ByteBuilder().Text({"Exif\0\0", 6}).Add(ExifWithOrientation(orientation)).bytes;
  };
  std::vector<std::string> names;
  for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
    names.push_back("in" + std::to_string(orientation) + ".jpg");
    Libjpeg::WriteOptions options;
    options.quality = 100;
    options.segments = {{1, exif(orientation)}};
    WriteFile(folder_ / names.back(), MakeJpeg(photo, options));
  }
  names.push_back("in6.webp");
  WriteFile(folder_ / names.back(), MakeWebP(photo, true, {{"EXIF", ExifWithOrientation(6)}}));
  const std::vector<Reading> upright = ReadWithPillow(names, true);

  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(Run(names[i], "out.png", "--fit 100").status, 0);
    const Image turned = ReadWithLibpng(ReadFile(folder_ / "out.png"), LibpngPixels::kRgba8);
    ASSERT_EQ(turned.size, upright[i].image.size);
    EXPECT_LE(MaxDifference(turned, upright[i].image), 3);
  }
  // Shrunk after turning, and written without an orientation, since the pixels are upright.
  ASSERT_EQ(Run("in6.jpg", "small.jpg", "--fit 12").status, 0);
  const std::vector<Reading> small = ReadWithPillow({"small.jpg"}, true);
  EXPECT_EQ(small[0].image.size, QUORDimension(8, 12));
}

// The library delivers AVIF upright, by its container's turns and mirrors or else by its EXIF, so
// the converter turns it no further. Pillow reads no AVIF: libheif judges the container's turns,
// and Pillow turns libheif's stored picture as the EXIF asks.
TEST_F(Convert, TurnsAvifOnlyOnce) {
  const Image photo = SmoothImage({24, 16}, 3);
  for (const AVIFSettings& settings :
       {AVIFSettings{.containerOrientation = 6, .exifOrientation = 6},
        {.containerOrientation = 5, .exifOrientation = 3},
        {.containerOrientation = 2},
        {.exifOrientation = 6},
        {.exifOrientation = 3}}) {
    SCOPED_TRACE(testing::Message()
                 << settings.containerOrientation << " " << settings.exifOrientation);
    const ByteVector file = MakeAVIF(photo, settings);
    WriteFile(folder_ / "in.avif", file);
    ASSERT_EQ(Run("in.avif", "out.png").status, 0);
    const bool byExif = settings.containerOrientation == 1;
    WriteFile(folder_ / "judge.png", WriteWithLibpng(ReadHEIF(file, byExif)));
    if (byExif) {
      const ToolResult turned = RunPillow(folder_, R"(
from PIL import Image
turns = {3: Image.Transpose.ROTATE_180, 6: Image.Transpose.ROTATE_270,
         8: Image.Transpose.ROTATE_90}
Image.open('judge.png').transpose(turns[)" + std::to_string(settings.exifOrientation) +
                                                       R"(]).save('judge.png')
)");
      ASSERT_TRUE(turned.succeeded) << turned.output;
    }
    const std::vector<Reading> readings = ReadWithPillow({"out.png", "judge.png"});
    ASSERT_EQ(readings[0].image.size, readings[1].image.size);
    // libheif converts the colours in its own way, a little apart from libavif.
    EXPECT_LE(MaxDifference(readings[0].image, readings[1].image), 3);
  }
}

// A TIFF page's own Orientation field turns it, as EXIF turns a JPEG, whichever mode of the library
// reads it: LZW goes through libtiff's RGBA conversion, Deflate through the library's own. Pillow
// turns a TIFF page by that field as it loads it, and exif_transpose would turn it a second time,
// so its plain reading judges. Only the first page's field counts, in either byte order.
TEST_F(Convert, TurnsTiffPagesUprightByTheirOrientation) {
  const Image photo = SmoothImage({24, 16}, 3);
  const auto page = [&](uint16_t compression, uint16_t orientation) {
    return Libtiff::Page{.image = photo, .compression = compression, .orientation = orientation};
  };
  std::vector<std::string> names;
  for (const uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      names.push_back("in" + std::to_string(orientation) + "_" + std::to_string(compression) +
                      ".tif");
      WriteFile(folder_ / names.back(), Libtiff::Write(page(compression, orientation)));
    }
  }
  names.push_back("big6.tif");
  WriteFile(folder_ / names.back(),
            Libtiff::Write(page(COMPRESSION_LZW, 6), Libtiff::ByteOrder::kBig));
  names.push_back("first1.tif");
  const std::vector<Libtiff::Page> pages = {page(COMPRESSION_LZW, 1), page(COMPRESSION_LZW, 6)};
  WriteFile(folder_ / names.back(), Libtiff::Write(pages));
  const std::vector<Reading> upright = ReadWithPillow(names);

  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(Run(names[i], "out.png", "--fit 100").status, 0);
    const Image turned = ReadWithLibpng(ReadFile(folder_ / "out.png"), LibpngPixels::kRgba8);
    ASSERT_EQ(turned.size, upright[i].image.size);
    EXPECT_EQ(MaxDifference(turned, upright[i].image), 0u);
  }
  EXPECT_EQ(upright.back().image.size, photo.size);
}

TEST_F(Convert, WritesCmykAsRgbWhereOnlyThisLibraryWouldKnowIt) {
  Image cyan = Image::Blank({16, 16}, 4);
  for (size_t i = 0; i < cyan.bytes.size(); ++i) cyan.bytes[i] = i % 4 == 0 ? 0 : 255;
  const auto options = Make(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  Encoding tiff(QUORLibCreateEncoderForTIFF, options.get());
  tiff.Describe(cyan, eQUORColorSpaceCMYK);
  tiff.Write(cyan);
  WriteFile(folder_ / "in.tif", tiff.Close());
  // A CMYK JPEG, in the way of libjpeg-turbo and its Adobe segment.
  WriteFile(folder_ / "in.jpg", MakeJpeg(cyan, {.quality = 100}));

  Image expected = Image::Blank({16, 16}, 4);
  for (size_t i = 0; i < expected.bytes.size(); ++i) expected.bytes[i] = i % 4 == 0 ? 0 : 255;
  for (const char* in : {"in.tif", "in.jpg"}) {
    SCOPED_TRACE(in);
    ASSERT_EQ(Run(in, "out.jpg").status, 0);
    EXPECT_EQ(Decoding(ReadFile(folder_ / "out.jpg")).Ask(QUORDecoderGetColorSpace),
              eQUORColorSpaceRGB);
    const Reading pillow = ReadWithPillow({"out.jpg"})[0];
    EXPECT_EQ(pillow.mode, "RGB");
    EXPECT_LE(MaxDifference(pillow.image, expected), 3);
    ASSERT_TRUE(RunTool("djpeg '" + (folder_ / "out.jpg").string() + "' >'" +
                        (folder_ / "out.pnm").string() + "'")
                    .succeeded);
    EXPECT_LE(MaxDifference(ReadPnm(ReadFile(folder_ / "out.pnm")), expected), 3);
  }
  // TIFF knows CMYK as every reader does, so it stays.
  ASSERT_EQ(Run("in.tif", "out.tif").status, 0);
  EXPECT_EQ(ReadWithPillow({"out.tif"})[0].mode, "CMYK");
}

// Pillow counts the frames of an animation and the pages of a TIFF file as its n_frames, and the
// icons of an ICO file as its entries. An ICNS file holds an icon at several depths, which the
// library reads as images of their own where Pillow keeps one of each size, so it is not asked.
TEST_F(Convert, SaysThatItTookTheFirstOfSeveralImages) {
  std::vector<std::string> names;
  for (const Sample& sample : Samples()) {
    if (sample.name == "gif_animated" || sample.name == "tiff_pages" ||
        sample.name == "webp_animated" || sample.name == "ico_6") {
      names.push_back(sample.name);
      WriteFile(folder_ / names.back(), sample.file);
    }
  }
  ASSERT_EQ(names.size(), 4u);
  // More frames than the library counts by the GIF's frame count key.
  GifFile many = {.size = {2, 2}, .palette = MakeGifPalette(2)};
  for (uint32_t i = 0; i < 2001; ++i) {
    many.frames.push_back({.indices = Image::Blank({2, 2}, 1), .control = GifControl{.delay = 1}});
    many.frames.back().indices.bytes[0] = i % 2;
  }
  names.push_back("many.gif");
  WriteFile(folder_ / names.back(), WriteWithGiflib(many));

  // Pillow warns on the standard error that an icon's PNG is not of the size of its entry.
  const ToolResult pillow = RunPillow(folder_, R"(
import warnings
from PIL import Image
warnings.simplefilter('ignore')
for name in [)" + Joined(names) + R"(]:
    image = Image.open(name)
    print(len(image.ico.entry) if image.format == 'ICO' else image.n_frames)
)");
  ASSERT_TRUE(pillow.succeeded) << pillow.output;
  std::istringstream counts(pillow.output);
  for (const std::string& name : names) {
    int count = 0;
    counts >> count;
    ASSERT_GT(count, 1) << name;
    const Outcome result = Run(name, "out.png");
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.output,
                HasSubstr(name + ": took the first of " + std::to_string(count) + " images"));
  }
  WriteFile(folder_ / "still.png", WriteWithLibpng(SmoothImage({8, 8}, 3)));
  EXPECT_THAT(Run("still.png", "out.png").output, testing::Not(HasSubstr("took the first")));
}

TEST_F(Convert, SaysWhyItFailsAndLeavesNoFile) {
  ByteVector cut = WriteWithLibpng(NoiseImage({50, 50}, 3));
  cut.resize(cut.size() / 2);
  WriteFile(folder_ / "cut.png", cut);
  WriteFile(folder_ / "empty.png", {});
  WriteFile(folder_ / "text.jpg", ByteBuilder().Text("not a picture").bytes);
  create_directory(folder_ / "folder.png");
  WriteFile(folder_ / "wide.jpg", MakeJpeg(SmoothImage({32769, 1}, 1)));
  WriteFile(folder_ / "wide.png", WriteWithLibpng(SmoothImage({16384, 2}, 3)));
  WriteFile(folder_ / "good.png", WriteWithLibpng(SmoothImage({8, 8}, 3)));

  struct Case {
    const char* in;
    const char* out;
    std::string message;
  };
  const Case kCases[] = {
      {"missing.png", "out.jpg", "missing.png: no such file"},
      {"folder.png", "out.jpg", "folder.png: a folder, not a file"},
      {"empty.png", "out.jpg", "empty.png: not an image this library reads"},
      {"text.jpg", "out.jpg", "text.jpg: not an image this library reads"},
      {"cut.png", "out.jpg", "cut.png: damaged or cut short"},
      {"wide.jpg", "out.jpg",
       "wide.jpg: 32769 x 1, larger than the converter's own limit of 32768 pixels a side"},
      {"wide.png", "out.webp",
       "out.webp: WebP holds at most 16383 pixels a side, and the image is 16384 x 2"},
      {"good.png", "missing/out.jpg", "missing/out.jpg: no such folder"},
      {"good.png", "folder.png", "folder.png: a folder, not a file"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.in + std::string(" to ") + test.out);
    const Outcome result = Run(test.in, test.out);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.output,
                HasSubstr("quor-convert: " + (folder_ / "").string() + test.message));
    EXPECT_FALSE(exists(folder_ / "out.jpg"));
    EXPECT_FALSE(exists(folder_ / "out.webp"));
    EXPECT_FALSE(exists(folder_ / "folder.png.partial"));
  }

  // Root may read anything, so it asks as somebody else.
  WriteFile(folder_ / "secret.png", WriteWithLibpng(SmoothImage({8, 8}, 3)));
  permissions(folder_ / "secret.png", std::filesystem::perms::none);
  if (geteuid() == 0) prefix_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const Outcome refused = Run("secret.png", "out.jpg");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.output, HasSubstr("secret.png: not allowed to read it"));
}

TEST_F(Convert, PrintsItsUsageWhenAskedOrMisused) {
  const Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.output, HasSubstr("usage: quor-convert IN OUT [--fit N]"));
  for (const char* written :
       {".png", ".jpg .jpeg", ".tif .tiff", ".webp", ".avif", ".jxr", ".pdf", ".raw"}) {
    EXPECT_THAT(help.output, HasSubstr(written));
  }
  for (const char* wrong : {"", "a.png", "a.png b.png --fit", "a.png b.png --fit 0",
                            "a.png b.png --fit 12x", "a.png b.png --size 4", "a.png b.xyz"}) {
    SCOPED_TRACE(wrong);
    const Outcome result = Run(wrong);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.output, HasSubstr("usage: quor-convert IN OUT [--fit N]"));
  }
}

}  // namespace
}  // namespace QUOR::Test
