// quor-convert IN OUT [--fit N]
//
// Decodes the first image of any file that the library reads, upright, shrinks it to fit into
// N x N, and encodes it in the format of OUT's extension. A failure names the file and its cause,
// and exits with 1; a wrong command line prints the usage and exits with 2.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "picture.h"

using namespace QUOR;
namespace fs = std::filesystem;

namespace {

// What went wrong, in words, for the user.
struct Problem : std::runtime_error {
  Problem(const fs::path& file, const std::string& cause)
      : std::runtime_error(file.string() + ": " + cause) {}
};

// A command line that the converter does not understand.
struct UsageProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The converter's own limit on a side, which keeps the pixels of one image to at most 8 GiB.
constexpr uint32_t kMaxInputSide = 32768;

// Decoding: a stream and options make a decoder, which says how its pixels lie and fills them in.

// The orientation, from 1 (upright) to 8, that a block of EXIF gives its image, or 1 if it gives
// none. The block is a TIFF structure, perhaps behind the "Exif\0\0" that JPEG puts before it.
uint32_t ExifOrientation(const uint8_t* data, uint64_t size) {
  constexpr std::string_view kJpegPrefix("Exif\0\0", 6);
  if (size >= kJpegPrefix.size() && std::equal(kJpegPrefix.begin(), kJpegPrefix.end(), data)) {
    data += kJpegPrefix.size();
    size -= kJpegPrefix.size();
  }
  constexpr uint64_t kHeaderSize = 8;
  constexpr uint64_t kEntrySize = 12;
  if (size < kHeaderSize || data[0] != data[1] || (data[0] != 'I' && data[0] != 'M')) return 1;
  const bool isLittleEndian = data[0] == 'I';
  const auto u16 = [&](uint64_t at) -> uint32_t {
    return isLittleEndian ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
  };
  const auto u32 = [&](uint64_t at) -> uint64_t {
    return isLittleEndian ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  const uint64_t directory = u32(4);
  if (directory > size - 2) return 1;
  constexpr uint32_t kOrientationTag = 0x112;
  constexpr uint32_t kShortType = 3;
  const uint64_t count = u16(directory);
  for (uint64_t entry = directory + 2;
       entry < directory + 2 + count * kEntrySize && entry + kEntrySize <= size;
       entry += kEntrySize) {
    if (u16(entry) == kOrientationTag && u16(entry + 2) == kShortType) {
      const uint32_t orientation = u16(entry + 8);
      return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
  }
  return 1;
}

// The QUOROrientation that brings the image upright. HEIF and AVIF files come upright as they are:
// the library follows their container's turns, or else their EXIF, and reports under each format's
// own key what it applied. TIFF pages come as stored, with their own Orientation field; other
// formats leave the EXIF orientation to the host.
uint32_t TurnToUpright(Decoder* decoder, const Bytes& file) {
  uint32_t format = 0;
  CALL(QUORDecoderGetFormatType, decoder, &format);
  // A TIFF file is the structure that EXIF borrows, and its first directory the first page's.
  if (format == eQUORFormatTIFF) return ExifOrientation(file.data(), file.size()) - 1;
  uint32_t applied = 0;
  uint32_t found = 0;
  if (format == eQUORFormatHEIF ||
      (format == eQUORFormatAVIF &&
       QUORDecoderGetMetaDataIntegerValue(decoder, format, eQUORAVIFKeyAppliedOrientation, &applied,
                                          &found) == eQUORErrorNone &&
       found != 0)) {
    return eQUOROrientationNone;
  }
  const uint8_t* exif = nullptr;
  uint32_t exifSize = 0;
  if (QUORDecoderGetEXIF_1_Data(decoder, &exif, &exifSize) != eQUORErrorNone) {
    return eQUOROrientationNone;
  }
  // QUOROrientation counts from 0 where EXIF counts from 1.
  return ExifOrientation(exif, exifSize) - 1;
}

void DescribeImage(Decoder* decoder, Picture& picture) {
  uint32_t transparency = 0;
  const uint8_t* profile = nullptr;
  uint32_t profileSize = 0;
  CALL(QUORDecoderGetImageSize, decoder, &picture.size);
  CALL(QUORDecoderGetColorSpace, decoder, &picture.colorSpace);
  CALL(QUORDecoderGetCommonColorBitDepth, decoder, &picture.bitDepth);
  CALL(QUORDecoderGetTransparencyType, decoder, &transparency);
  CALL(QUORDecoderGetICCProfile, decoder, &profile, &profileSize);
  picture.hasAlpha = transparency != eQUORTransparencyNone;
  picture.iccProfile.assign(profile, profile + profileSize);
}

void FillPixels(Decoder* decoder, Picture& picture) {
  uint32_t components = 0;
  const uint32_t* order = nullptr;
  uint64_t totalBytes = 0;
  CALL(QUORDecoderGetPixelPartInfoBigFilesSupported, decoder, 0, &components, &order,
       &picture.bitsPerPixel, &picture.rowBytes, &totalBytes);
  picture.order.assign(order, order + components);
  picture.hasAlpha &= components > picture.Colors();

  const bool isKnown = picture.Colors() != 3 || picture.colorSpace == eQUORColorSpaceRGB;
  if (!isKnown || components < picture.Colors() || picture.bitDepth < 8) {
    throw CallFailed("the converter", eQUORErrorUnsupportedColorSpace);
  }
  picture.pixels.resize(totalBytes);
  void* buffer = picture.pixels.data();
  CALL(QUORDecoderFillPixelPartBuffers, decoder, &buffer, 1, eQUORWholeImage);
}

// How many images the file holds. The converter takes the first; the layers of an LMC file are
// parts of its merged image, not images of their own.
uint32_t CountImages(Decoder* decoder) {
  uint32_t format = 0;
  CALL(QUORDecoderGetFormatType, decoder, &format);
  if (format == eQUORFormatLMC) return 1;
  // An animated WebP file hands out its frames by index only, and counts them itself.
  if (format == eQUORFormatWEBP) {
    uint32_t frames = 0;
    uint32_t found = 0;
    const QUORError code = QUORDecoderGetMetaDataIntegerValue(
        decoder, format, eQUORWebPKeyFrameCount, &frames, &found);
    return code == eQUORErrorNone && found != 0 ? std::max(frames, 1u) : 1;
  }
  // Pages, icons and GIF frames are walked to the last, however many there are. What cannot be
  // reached, past a damaged image, is not counted.
  uint32_t count = 1;
  QUORDimension size;
  for (uint8_t hasNext = 1; QUORDecoderDecodeNextImage(decoder, &hasNext) == eQUORErrorNone &&
                            hasNext != 0 &&
                            QUORDecoderGetImageSize(decoder, &size) == eQUORErrorNone;) {
    count += size.width != 0;  // An ICNS file holds elements that are no images.
  }
  return count;
}

struct Wishes {
  QUORBitDepthOption depth = eQUORBitDepthOptionEightBits;
  uint32_t orientation = eQUOROrientationNone;
};

struct Decoded {
  Picture picture;
  uint32_t imageCount = 1;
};

Decoded Decode(LibraryInstance* library, Bytes& file, bool keep16Bits, Wishes wishes = {}) {
  // With these options every format delivers colours, not indices, in one pixel part.
  Handle options(QUORLibDestroyDecodeOptions);
  CALL(QUORLibCreateDecodeOptions, library, options.Out());
  CALL(QUORDecodeOptionsSetBitDepth, options, wishes.depth);
  CALL(QUORDecodeOptionsSetPalette, options, eQUORPaletteOptionColors);
  CALL(QUORDecodeOptionsSetImageOrientation, options, wishes.orientation);
  CALL(QUORDecodeOptionsSetMaxDimensions, options, QUORDimension(kMaxInputSide, kMaxInputSide));

  const MemoryFile stream(library, file);
  Handle decoder(QUORLibDestroyDecoder);
  CALL(QUORLibCreateDecoder, library, stream, options, decoder.Out());

  // Options are chosen before the header is read, so what it tells can call for a second decoder:
  // to turn the image upright, to keep 16 bits, or because an LMC bitmap is widened only by the
  // other option.
  uint8_t sourceDepth = 0;
  uint32_t deliveredDepth = 0;
  CALL(QUORDecoderGetSourceBitDepth, decoder, &sourceDepth);
  CALL(QUORDecoderGetCommonColorBitDepth, decoder, &deliveredDepth);
  Wishes wanted = {.depth = wishes.depth, .orientation = TurnToUpright(decoder, file)};
  if (wishes.depth == eQUORBitDepthOptionEightBits &&
      ((keep16Bits && sourceDepth == 16) || deliveredDepth < 8)) {
    wanted.depth = eQUORBitDepthOptionUnpacked;
  }
  if (wanted.depth != wishes.depth || wanted.orientation != wishes.orientation) {
    return Decode(library, file, keep16Bits, wanted);
  }

  // An ICNS file may begin with elements that are no images.
  Decoded decoded;
  Picture& picture = decoded.picture;
  for (uint8_t hasNext = 1; hasNext != 0;) {
    CALL(QUORDecoderGetImageSize, decoder, &picture.size);
    if (picture.size.width != 0) break;
    CALL(QUORDecoderDecodeNextImage, decoder, &hasNext);
  }
  // Checked here too, since the library's check speaks only of invalid dimensions.
  if (std::max(picture.size.width, picture.size.height) > kMaxInputSide) {
    throw CallFailed("the converter", eQUORErrorInvalidDimensions);
  }
  DescribeImage(decoder, picture);
  FillPixels(decoder, picture);
  decoded.imageCount = CountImages(decoder);
  return decoded;
}

// The size that the file's header claims, read without the converter's limit and without
// decoding, or 0 x 0.
QUORDimension ClaimedSize(LibraryInstance* library, Bytes& file) {
  const MemoryFile stream(library, file);
  Handle options(QUORLibDestroyDecodeOptions);
  Handle decoder(QUORLibDestroyDecoder);
  QUORDimension size;
  if (QUORLibCreateDecodeOptions(library, options.Out()) == eQUORErrorNone &&
      QUORLibCreateDecoder(library, stream, options, decoder.Out()) == eQUORErrorNone &&
      decoder != nullptr) {
    QUORDecoderGetImageSize(decoder, &size);
  }
  return size;
}

// Why a decoder failed, in words.
std::string DecodingCause(const CallFailed& failure, QUORDimension size) {
  switch (failure.code) {
    case eQUORErrorUnsupportedFormat:
      return failure.call == "QUORLibCreateDecoder"
                 ? "not an image this library reads"
                 : "an image of a kind this library does not read";
    case eQUORErrorInvalidDimensions:
      if (std::max(size.width, size.height) <= kMaxInputSide) break;
      return std::to_string(size.width) + " x " + std::to_string(size.height) +
             ", larger than the converter's own limit of " + std::to_string(kMaxInputSide) +
             " pixels a side";
    case eQUORErrorUnsupportedColorSpace:
      return failure.call == "the converter"
                 ? "colours that the converter cannot convert (only grey, RGB and CMYK)"
                 : "an image of a kind this library does not read";
    case eQUORErrorUnsupportedBitDepth:
    case eQUORErrorUnsupportedCompression:
    case eQUORErrorUnsupportedVersion:
    case eQUORErrorUnsupportedInterlace:
    case eQUORErrorCodecNotAvailable:
    case eQUORErrorNotSupported:
      return "an image of a kind this library does not read";
    case eQUORErrorInsufficientMemory:
      return "too large for the memory at hand";
    default:
      break;
  }
  return "damaged or cut short";
}

// Encoding: a stream and a format's options make an encoder, which is told how the pixels lie.

using CreateEncoder = void (*)(LibraryInstance*, const MemoryFile&, Encoder**);

void CreatePngEncoder(LibraryInstance* library, const MemoryFile& stream, Encoder** encoder) {
  Handle options(QUORLibDestroyPngEncodeOptions);
  CALL(QUORLibCreatePngEncodeOptions, library, options.Out());
  CALL(QUORPngEncodeOptionsSetAttemptPaletteCreation, options, 1);
  CALL(QUORPngEncodeOptionsParallelPngEncode, options);
  CALL(QUORLibCreateEncoderForPNG, library, stream, options, encoder);
}

// The same for a format whose options stay as they are.
#define WITH_DEFAULTS(Name, FORMAT)                                      \
  [](LibraryInstance* instance, const MemoryFile& file, Encoder** out) { \
    Handle options(QUORLibDestroy##Name##EncodeOptions);                 \
    CALL(QUORLibCreate##Name##EncodeOptions, instance, options.Out());   \
    CALL(QUORLibCreateEncoderFor##FORMAT, instance, file, options, out); \
  }

// What a format can hold besides 8-bit RGB. JPEG holds CMYK too, but only the library itself
// knows how it marks that, so the converter writes RGB there.
enum Ability { kGrey = 1, kAlpha = 2, kGreyAlpha = 4, kCmyk = 8, k16Bits = 16 };

struct Format {
  std::string_view name;
  std::vector<std::string_view> extensions;
  CreateEncoder create;
  int abilities;
  uint32_t maxSide = UINT32_MAX;  // Larger images are refused,
  uint32_t fitSide = UINT32_MAX;  // and those larger than this shrunk to fit.
};

const Format kFormats[] = {
    {"PNG", {".png"}, CreatePngEncoder, kGrey | kAlpha | kGreyAlpha | k16Bits},
    {"JPEG", {".jpg", ".jpeg"}, WITH_DEFAULTS(Jpeg, JPEG), kGrey, 65535},
    {"GIF", {".gif"}, WITH_DEFAULTS(Gif, GIF), kAlpha, 65535},
    {"BMP", {".bmp"}, WITH_DEFAULTS(Bmp, BMP), 0},
    {"ICO", {".ico"}, WITH_DEFAULTS(Icon, ICON), kAlpha, UINT32_MAX, 255},
    {"TIFF",
     {".tif", ".tiff"},
     WITH_DEFAULTS(Tiff, TIFF),
     kGrey | kAlpha | kGreyAlpha | kCmyk | k16Bits},
    {"WebP", {".webp"}, WITH_DEFAULTS(WebP, WEBP), kAlpha, 16383},
    {"AVIF", {".avif"}, WITH_DEFAULTS(AVIF, AVIF), kAlpha},
    {"JPEG XR", {".jxr"}, WITH_DEFAULTS(JXR, JXR), kGrey | kAlpha | kCmyk | k16Bits},
    {"PDF", {".pdf"}, WITH_DEFAULTS(Pdf, PDF), kGrey | kCmyk | k16Bits},
    {"bare pixels",
     {".raw"},
     WITH_DEFAULTS(Raw, RAW),
     kGrey | kAlpha | kGreyAlpha | kCmyk | k16Bits},
};

const Format& FormatOf(const fs::path& path) {
  std::string extension = path.extension();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
  for (const Format& format : kFormats) {
    for (const std::string_view candidate : format.extensions) {
      if (candidate == extension) return format;
    }
  }
  throw UsageProblem(path.string() + ": the extension names no format that the converter writes");
}

std::string Usage() {
  std::string usage =
      "usage: quor-convert IN OUT [--fit N]\n"
      "Converts the first image of IN, upright, into the format that OUT's extension names,\n"
      "shrunk to fit into N x N pixels if --fit is given. It writes:\n";
  for (const Format& format : kFormats) {
    std::string extensions;
    for (const std::string_view extension : format.extensions) extensions.append(extension) += ' ';
    extensions.resize(std::max<size_t>(extensions.size(), 14), ' ');
    usage.append("  ").append(extensions).append(format.name) += '\n';
  }
  return usage;
}

// For what not every format has a use for.
#define CALL_IF_OFFERED(function, ...)                                                \
  if (const QUORError code = function(__VA_ARGS__); code != eQUORErrorNotImplemented) \
  Check(#function, code)

Bytes Encode(LibraryInstance* library, const Picture& picture, const Format& format,
             QUORDimension size) {
  Bytes file;
  const MemoryFile stream(library, file);
  {
    Handle encoder(QUORLibDestroyEncoder);
    format.create(library, stream, encoder.Out());
    CALL(QUOREncoderSetImageSize, encoder, picture.size);
    CALL(QUOREncoderSetCommonColorBitDepth, encoder, picture.bitDepth);
    CALL_IF_OFFERED(QUOREncoderSetColorSpace, encoder, picture.colorSpace);
    if (picture.hasAlpha) CALL(QUOREncoderSetTransparencyType, encoder, eQUORTransparencyAlpha);
    CALL(QUOREncoderSetPixelPartInfoBigFilesSupported, encoder, 0, picture.Components(),
         picture.order.data(), picture.bitsPerPixel, picture.rowBytes, picture.pixels.size());
    if (!(size == picture.size)) {
      CALL(QUOREncoderSetImageResampling, encoder, eQUORResamplingLanczosParallel, size);
    }
    if (const Bytes& profile = picture.iccProfile; !profile.empty()) {
      CALL_IF_OFFERED(QUOREncoderSetICCProfile, encoder, profile.data(),
                      static_cast<int32_t>(profile.size()));
    }
    const void* buffer = picture.pixels.data();
    CALL(QUOREncoderWritePixelPartBuffers, encoder, &buffer, 1);
  }  // GIF and TIFF complete their files as the encoder is destroyed.
  return file;
}

// The RAW encoder writes bare pixels, which makes it the way to resize for any other.
void Shrink(LibraryInstance* library, Picture& picture, uint32_t side) {
  const uint64_t longer = std::max(picture.size.width, picture.size.height);
  if (longer <= side) return;
  const auto scale = [&](uint64_t length) {
    return std::max(static_cast<uint32_t>((length * side + longer / 2) / longer), 1u);
  };
  const QUORDimension size(scale(picture.size.width), scale(picture.size.height));
  picture.pixels = Encode(library, picture, FormatOf("pixels.raw"), size);
  picture.size = size;
  picture.LayOutPlainly();
}

Picture ConvertFor(const Format& format, const Picture& picture) {
  const bool hasAlpha = picture.hasAlpha && (format.abilities & kAlpha) != 0;
  const int needed = picture.colorSpace == eQUORColorSpaceGrey ? (hasAlpha ? kGreyAlpha : kGrey)
                     : hasAlpha                                ? 0
                                                               : kCmyk;
  const bool keepsColors = (format.abilities & needed) != 0;
  return Convert(picture, keepsColors ? picture.colorSpace : eQUORColorSpaceRGB, hasAlpha);
}

// Why a file cannot be opened, from the errno of the attempt.
std::string OpeningCause(int error, bool isOutput) {
  switch (error) {
    case ENOENT:
      return isOutput ? "no such folder" : "no such file";
    case EISDIR:
      return "a folder, not a file";
    case EACCES:
    case EPERM:
      return isOutput ? "not allowed to write there" : "not allowed to read it";
    default:
      return std::error_code(error, std::generic_category()).message();
  }
}

Bytes ReadInput(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) throw Problem(path, OpeningCause(EISDIR, false));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Problem(path, OpeningCause(errno, false));
  Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw Problem(path, "could not be read to its end");
  return bytes;
}

// Under another name until it is whole, so that a failure leaves neither a partial file nor a
// damaged earlier one.
void WriteOutput(const fs::path& path, const Bytes& bytes) {
  if (std::error_code error; fs::is_directory(path, error)) {
    throw Problem(path, OpeningCause(EISDIR, true));
  }
  const fs::path partial = path.string() + ".partial";
  errno = 0;
  std::ofstream out(partial, std::ios::binary);
  if (!out) throw Problem(path, OpeningCause(errno, true));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  std::error_code error;
  if (out) fs::rename(partial, path, error);
  if (!out || error) {
    fs::remove(partial, error);
    throw Problem(path, "could not be written whole");
  }
}

struct Arguments {
  fs::path in;
  fs::path out;
  uint32_t fit = UINT32_MAX;  // No limit without one.
};

Arguments ParseArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2 && !(arguments.size() == 4 && arguments[2] == "--fit")) {
    throw UsageProblem("expected IN OUT, and perhaps --fit N");
  }
  Arguments parsed = {arguments[0], arguments[1]};
  if (arguments.size() == 4) {
    const std::string& side = arguments[3];
    const char* end = side.data() + side.size();
    if (std::from_chars(side.data(), end, parsed.fit).ptr != end || parsed.fit == 0) {
      throw UsageProblem("--fit takes a number of pixels from 1 up, not '" + side + "'");
    }
  }
  return parsed;
}

int Run(const std::vector<std::string>& arguments) {
  const Arguments parsed = ParseArguments(arguments);
  const Format& format = FormatOf(parsed.out);
  Bytes input = ReadInput(parsed.in);

  Handle library(QUORDestroyLibInstance);
  CALL(QUORCreateLibInstance, nullptr, nullptr, 0, library.Out(), 0);
  Decoded decoded;
  try {
    decoded = Decode(library, input, format.abilities & k16Bits);
  } catch (const CallFailed& failure) {
    throw Problem(parsed.in, DecodingCause(failure, ClaimedSize(library, input)));
  }
  if (decoded.imageCount > 1) {
    std::cerr << "quor-convert: " << parsed.in.string() << ": took the first of "
              << decoded.imageCount << " images\n";
  }

  Picture picture = ConvertFor(format, decoded.picture);
  try {
    Shrink(library, picture, std::min(parsed.fit, format.fitSide));
  } catch (const CallFailed& failure) {
    throw Problem(parsed.in, "could not be resized (code " + std::to_string(failure.code) + ")");
  }
  const QUORDimension size = picture.size;
  if (std::max(size.width, size.height) > format.maxSide) {
    throw Problem(parsed.out, std::string(format.name) + " holds at most " +
                                  std::to_string(format.maxSide) +
                                  " pixels a side, and the image is " + std::to_string(size.width) +
                                  " x " + std::to_string(size.height) + ": shrink it with --fit");
  }
  Bytes output;
  try {
    output = Encode(library, picture, format, size);
  } catch (const CallFailed& failure) {
    throw Problem(parsed.out, "the " + std::string(format.name) +
                                  " encoder refused the image (code " +
                                  std::to_string(failure.code) + ")");
  }
  WriteOutput(parsed.out, output);
  std::cout << parsed.out.string() << ": " << size.width << " x " << size.height << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << Usage();
    return 0;
  }
  return Run(arguments);
} catch (const UsageProblem& problem) {
  std::cerr << "quor-convert: " << problem.what() << '\n' << Usage();
  return 2;
} catch (const std::exception& failure) {
  std::cerr << "quor-convert: " << failure.what() << '\n';
  return 1;
}
