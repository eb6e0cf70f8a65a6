// quor-convert IN OUT [--fit N]
//
// Decodes the first image of any file that the library reads, shrinks it to fit into N x N, and
// encodes it in the format of OUT's extension.

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "picture.h"

using namespace QUOR;

namespace {

// Decoding: a stream and options make a decoder, which says how its pixels lie and fills them in.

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
    Check("QUORDecoderGetColorSpace", eQUORErrorUnsupportedColorSpace);
  }
  picture.pixels.resize(totalBytes);
  void* buffer = picture.pixels.data();
  CALL(QUORDecoderFillPixelPartBuffers, decoder, &buffer, 1, eQUORWholeImage);
}

Picture Decode(LibraryInstance* library, Bytes& file, bool keep16Bits,
               QUORBitDepthOption depth = eQUORBitDepthOptionEightBits) {
  // With these options every format delivers colours, not indices, in one pixel part.
  Handle options(QUORLibDestroyDecodeOptions);
  CALL(QUORLibCreateDecodeOptions, library, options.Out());
  CALL(QUORDecodeOptionsSetBitDepth, options, depth);
  CALL(QUORDecodeOptionsSetPalette, options, eQUORPaletteOptionColors);
  CALL(QUORDecodeOptionsSetMaxDimensions, options, QUORDimension(32768, 32768));

  const MemoryFile stream(library, file);
  Handle decoder(QUORLibDestroyDecoder);
  CALL(QUORLibCreateDecoder, library, stream, options, decoder.Out());

  // Options are chosen before the header is read, so what it tells can call for a second decoder:
  // to keep 16 bits, or because an LMC bitmap is widened only by the other option.
  uint8_t sourceDepth = 0;
  uint32_t deliveredDepth = 0;
  CALL(QUORDecoderGetSourceBitDepth, decoder, &sourceDepth);
  CALL(QUORDecoderGetCommonColorBitDepth, decoder, &deliveredDepth);
  if (depth == eQUORBitDepthOptionEightBits &&
      ((keep16Bits && sourceDepth == 16) || deliveredDepth < 8)) {
    return Decode(library, file, keep16Bits, eQUORBitDepthOptionUnpacked);
  }

  // An ICNS file may begin with elements that are no images.
  Picture picture;
  for (uint8_t hasNext = 1; hasNext != 0;) {
    CALL(QUORDecoderGetImageSize, decoder, &picture.size);
    if (picture.size.width != 0) break;
    CALL(QUORDecoderDecodeNextImage, decoder, &hasNext);
  }
  DescribeImage(decoder, picture);
  FillPixels(decoder, picture);
  return picture;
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

// What a format can hold besides 8-bit RGB.
enum Ability { kGrey = 1, kAlpha = 2, kGreyAlpha = 4, kCmyk = 8, k16Bits = 16 };

struct Format {
  std::vector<std::string_view> extensions;
  CreateEncoder create;
  int abilities;
  uint32_t maxSide = UINT32_MAX;
};

const Format kFormats[] = {
    {{".png"}, CreatePngEncoder, kGrey | kAlpha | kGreyAlpha | k16Bits},
    {{".jpg", ".jpeg"}, WITH_DEFAULTS(Jpeg, JPEG), kGrey | kCmyk},
    {{".gif"}, WITH_DEFAULTS(Gif, GIF), kAlpha},
    {{".bmp"}, WITH_DEFAULTS(Bmp, BMP), 0},
    {{".ico"}, WITH_DEFAULTS(Icon, ICON), kAlpha, 255},
    {{".tif", ".tiff"}, WITH_DEFAULTS(Tiff, TIFF), kGrey | kAlpha | kGreyAlpha | kCmyk | k16Bits},
    {{".webp"}, WITH_DEFAULTS(WebP, WEBP), kAlpha},
    {{".avif"}, WITH_DEFAULTS(AVIF, AVIF), kAlpha},
    {{".jxr"}, WITH_DEFAULTS(JXR, JXR), kGrey | kAlpha | kCmyk | k16Bits},
    {{".pdf"}, WITH_DEFAULTS(Pdf, PDF), kGrey | kCmyk | k16Bits},
    {{".raw"}, WITH_DEFAULTS(Raw, RAW), kGrey | kAlpha | kGreyAlpha | kCmyk | k16Bits},
};

const Format& FormatOf(const std::filesystem::path& path) {
  std::string extension = path.extension();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
  std::string known;
  for (const Format& format : kFormats) {
    for (const std::string_view candidate : format.extensions) {
      if (candidate == extension) return format;
      known.append(" ").append(candidate);
    }
  }
  throw std::runtime_error("the output's extension must be one of" + known);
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

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Under another name until it is whole, so that a failure leaves neither a partial file nor a
// damaged earlier one.
void WriteFile(const std::string& path, const Bytes& bytes) {
  const std::string partial = path + ".partial";
  std::ofstream out(partial, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

// The N of the command line, or no limit without one.
uint32_t ParseFit(const std::vector<std::string>& arguments) {
  if (arguments.size() == 2) return UINT32_MAX;
  uint32_t side = 0;
  if (arguments.size() == 4 && arguments[2] == "--fit") {
    const char* end = arguments[3].data() + arguments[3].size();
    if (std::from_chars(arguments[3].data(), end, side).ptr == end && side > 0) return side;
  }
  throw std::runtime_error("usage: quor-convert IN OUT [--fit N]");
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const uint32_t fit = ParseFit(arguments);
  const Format& format = FormatOf(arguments[1]);
  Bytes input = ReadFile(arguments[0]);

  Handle library(QUORDestroyLibInstance);
  CALL(QUORCreateLibInstance, nullptr, nullptr, 0, library.Out(), 0);
  Picture picture = ConvertFor(format, Decode(library, input, format.abilities & k16Bits));
  Shrink(library, picture, std::min(fit, format.maxSide));
  WriteFile(arguments[1], Encode(library, picture, format, picture.size));
  std::cout << arguments[1] << ": " << picture.size.width << " x " << picture.size.height << '\n';
  return 0;
} catch (const std::exception& failure) {
  std::cerr << "quor-convert: " << failure.what() << '\n';
  return 1;
}
