#include "formats/jxr/jxr_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include "base/owned.h"
#include "formats/jxr/jxr_alpha_context.h"
#include "formats/jxr/jxr_quantizers.h"

// Last, since it defines macros with everyday names. The symbol selects its portable half.
#define __ANSI__
#include <JXRGlue.h>
#undef min
#undef max

namespace QUOR::Impl {
namespace {

constexpr uint32_t kMaxSide = 1 << 28;
constexpr U8 kPlanarAlphaMode = 2;
constexpr U8 kInterleavedAlphaMode = 3;

// jxrlib overlooks most of a stream's failures, and after the others leaks its state. So it is told
// of none: from the first one on, it writes into a stream that only keeps count of the position.
class StreamAdapter : public WMPStream {
 public:
  explicit StreamAdapter(InputOutputStream& stream) : WMPStream{}, stream_(stream) {
    Close = [](WMPStream**) -> ERR { return WMP_errSuccess; };
    Write = [](WMPStream* base, const void* data, size_t count) {
      StreamAdapter& self = Of(base);
      self.position_ += count;
      return self.Attempt([&] { self.stream_.Write(data, count); });
    };
    SetPos = [](WMPStream* base, size_t position) {
      StreamAdapter& self = Of(base);
      self.position_ = position;
      return self.Attempt(
          [&] { self.stream_.Seek(static_cast<int64_t>(position), eQUORSeekFromStart); });
    };
    GetPos = [](WMPStream* base, size_t* position) {
      StreamAdapter& self = Of(base);
      *position = self.position_;
      return self.Attempt([&] { *position = self.position_ = self.stream_.Tell(); });
    };
  }

  void Rethrow() const { ThrowIfError(failure_); }

 private:
  static StreamAdapter& Of(WMPStream* base) { return *static_cast<StreamAdapter*>(base); }

  template <class Call>
  ERR Attempt(Call&& call) {
    if (failure_ == eQUORErrorNone) failure_ = CatchError(call);
    return WMP_errSuccess;
  }

  InputOutputStream& stream_;
  size_t position_ = 0;
  QUORError failure_ = eQUORErrorNone;
};

void Check(ERR result) { Require(!Failed(result), eQUORErrorFailed); }

// jxrlib 1.2 codes interleaved alpha in a second context that hangs off the first, and when it is
// done releases all that the second holds but the block of the second itself: 35 KB an image, and
// 2 KB more for every 16 columns. Its address is taken while the first lives. The configuration
// decides whether this jxrlib is that one; over any other, the block is left alone, since a jxrlib
// that mended the leak would free it as well.
class AlphaContext {
 public:
  explicit AlphaContext([[maybe_unused]] CTXSTRCODEC colors) {
#if QUOR_JXR_FORGETS_ALPHA_CONTEXT
    block_.reset(JXRAlphaContext::FindSecond(colors));
#endif
  }
  AlphaContext(const AlphaContext&) = delete;

 private:
  // jxrlib takes its blocks from the runtime's malloc.
  static void FreeBlock(uint8_t* block) { std::free(block); }

  Owned<uint8_t, FreeBlock> block_;
};

template <class Object>
void Release(Object* object) {
  object->Release(&object);
}

using ImageEncoder = Owned<PKImageEncode, Release<PKImageEncode>>;

ImageEncoder CreateImageEncoder(StreamAdapter& stream) {
  // Planar alpha is coded with these, whatever is set for the colours later.
  const auto parameters = std::make_unique<CWMIStrCodecParam>();
  parameters->uiDefaultQPIndex = 1;
  parameters->uiDefaultQPIndexAlpha = 1;
  parameters->cfColorFormat = YUV_444;
  parameters->bdBitDepth = BD_LONG;
  parameters->olOverlap = OL_ONE;
  parameters->bfBitstreamFormat = SPATIAL;
  parameters->sbSubband = SB_ALL;
  parameters->bProgressiveMode = true;

  PKCodecFactory* factory = nullptr;
  Check(PKCreateCodecFactory(&factory, WMP_SDK_VERSION));
  const Owned<PKCodecFactory, Release<PKCodecFactory>> factoryOwner(factory);
  void* codec = nullptr;
  Check(factory->CreateCodec(&IID_PKImageWmpEncode, &codec));
  ImageEncoder encoder(static_cast<PKImageEncode*>(codec));
  Check(encoder->Initialize(encoder.get(), &stream, parameters.get(), sizeof *parameters));
  return encoder;
}

const PKPixelFormatGUID& PixelFormatOf(JXRPixels pixels, uint32_t bitDepth) {
  const bool isWide = bitDepth == 16;
  switch (pixels) {
    case JXRPixels::kGrey:
      return isWide ? GUID_PKPixelFormat16bppGray : GUID_PKPixelFormat8bppGray;
    case JXRPixels::kRgb:
      return isWide ? GUID_PKPixelFormat48bppRGB : GUID_PKPixelFormat24bppRGB;
    case JXRPixels::kBgr:
      return GUID_PKPixelFormat24bppBGR;
    case JXRPixels::kWithAlpha:
      return isWide ? GUID_PKPixelFormat64bppRGBA : GUID_PKPixelFormat32bppBGRA;
    default:
      return isWide ? GUID_PKPixelFormat64bppCMYK : GUID_PKPixelFormat32bppCMYK;
  }
}

void ConfigureColors(CWMIStrCodecParam& codec, const PixelLayout& layout, JXRPixels pixels,
                     const JXREncodeOptions& options) {
  constexpr COLORFORMAT kBySubsampling[] = {YUV_420, YUV_422, YUV_444};
  Require(options.subsampling < std::size(kBySubsampling), eQUORErrorInvalidArgument);
  codec.cfColorFormat = pixels == JXRPixels::kCmyk ? CMYK : kBySubsampling[options.subsampling];
  codec.olOverlap = static_cast<OVERLAP>(options.overlapLevel);
  codec.bfBitstreamFormat = options.ordering == eQUORJXROrderingSpatial ? SPATIAL : FREQUENCY;
  codec.cNumOfSliceMinus1H = options.horizontalSlices - 1;
  codec.cNumOfSliceMinus1V = options.verticalSlices - 1;

  const bool isSubsampled = codec.cfColorFormat == YUV_420 || codec.cfColorFormat == YUV_422;
  if (options.lossy) {
    std::tie(codec.uiDefaultQPIndex, codec.uiDefaultQPIndexU, codec.uiDefaultQPIndexV,
             codec.uiDefaultQPIndexYHP, codec.uiDefaultQPIndexUHP, codec.uiDefaultQPIndexVHP) =
        std::tuple_cat(QuantizersFor(options.quality, layout.bitDepth, isSubsampled));
  }

  // jxrlib refuses these too, but says so on the host's standard output.
  const bool isTooNarrow =
      isSubsampled && codec.olOverlap == OL_TWO && layout.size.width <= MB_WIDTH_PIXEL;
  Require(!isTooNarrow && std::max(layout.size.width, layout.size.height) <= kMaxSide,
          eQUORErrorFailed);
}

// In bands the contexts outlive the call that codes the pixels, and one band makes the same file.
ERR WriteInOneBand(PKImageEncode& encoder, uint32_t height, U8* rows, U32 rowBytes) {
  ERR result = encoder.WritePixelsBandedBegin(&encoder, nullptr);
  if (!Failed(result)) result = encoder.WritePixelsBanded(&encoder, height, rows, rowBytes, 1);
  if (Failed(result)) return result;
  const AlphaContext alpha(encoder.WMP.ctxSC);
  return encoder.WritePixelsBandedEnd(&encoder);
}

void ConfigureAlpha(PKImageEncode& encoder, const JXREncodeOptions& options) {
  const bool isPlanar = options.alphaFormat == eQUORJXRAlphaPlanar;
  CWMIStrCodecParam& colors = encoder.WMP.wmiSCP;
  colors.uAlphaMode = isPlanar ? kPlanarAlphaMode : kInterleavedAlphaMode;
  if (isPlanar) {
    encoder.WMP.wmiSCP_Alpha.uiDefaultQPIndex = options.alphaQuantizer;
  } else {
    // At the finest quantiser jxrlib would scale the arithmetic of subsampled colours but not that
    // of their alpha, and its own decoder aborts on such a file.
    colors.bUnscaledArith = colors.uiDefaultQPIndex == 1;
  }
}

}  // namespace

void WriteJXRFile(InputOutputStream& stream, const PixelView& image, JXRPixels pixels,
                  const JXREncodeOptions& options) {
  const PixelLayout& layout = image.layout;
  StreamAdapter adapter(stream);
  const ImageEncoder encoder = CreateImageEncoder(adapter);
  ConfigureColors(encoder->WMP.wmiSCP, layout, pixels, options);
  if (pixels == JXRPixels::kWithAlpha) ConfigureAlpha(*encoder, options);
  Check(encoder->SetPixelFormat(encoder.get(), PixelFormatOf(pixels, layout.bitDepth)));
  Check(encoder->SetSize(encoder.get(), static_cast<I32>(layout.size.width),
                         static_cast<I32>(layout.size.height)));

  U8* const rows = const_cast<U8*>(image.pixels);  // Only read.
  const U32 rowBytes = CheckedCast<U32>(layout.rowBytes, eQUORErrorLimitExceeded);
  const bool interleavesAlpha =
      pixels == JXRPixels::kWithAlpha && options.alphaFormat != eQUORJXRAlphaPlanar;
  const ERR result = interleavesAlpha
                         ? WriteInOneBand(*encoder, layout.size.height, rows, rowBytes)
                         : encoder->WritePixels(encoder.get(), layout.size.height, rows, rowBytes);
  adapter.Rethrow();
  Check(result);
}

}  // namespace QUOR::Impl
