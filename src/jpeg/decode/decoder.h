#pragma once

#include "jpeg/decode/drivers.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

struct DecoderSettings {
  GXJPEGDecodeParameters parameters;
  bool strict;
  const GXJPEGWarningCallback* warnings;
  GXJPEGDecodeMode mode;
};

constexpr bool HasDivisors(const GXJPEGDecodeParameters& parameters, uint16_t divisor) {
  return parameters.horizontalDivisor == divisor && parameters.verticalDivisor == divisor;
}

constexpr GXJPEGBandRectangle MakeBand(uint32_t top, uint32_t rows, uint32_t width) {
  return {static_cast<uint16_t>(top), 0, static_cast<uint16_t>(rows), static_cast<uint16_t>(width)};
}

// The operations behind the entry points, which say what each does. Failures are thrown. Whatever
// needs the header reads it if that has not been done.
class JPEGDecoder : public JPEGAllocator {
 public:
  static constexpr uint32_t kAllRows = UINT32_MAX;

  JPEGDecoder(JPEGStreamReader stream, const DecoderSettings& settings);
  virtual ~JPEGDecoder() = default;

  const GXJPEGDecodeOptions& GetOptions() const { return options_; }
  void SetOptions(const GXJPEGDecodeOptions& options);
  virtual void SetOutputColorFormat(GXJPEGColorFormat format);
  void SetOutputOption(GXJPEGUpsamplingFilter filter);

  GXJPEGImageDescription ReadHeader(const GXJPEGMarkerCallbacks* markers, GXJPEGTableInfo* tables);
  uint8_t GetSamplePrecision() const { return source_.parser.Current().frame.precision; }
  virtual bool CanDecodeDirect() const;

  // `transform` is the reduction that the caller's buffer is laid out for.
  virtual void Decode(GXJPEGColorFormat format, const GXJPEGPlaneDescriptor& planes,
                      Scale transform);
  virtual GXJPEGBandRectangle GetImageSize();
  bool HasMoreRows();
  void DecodeRows(const GXJPEGPlaneDescriptor& planes);
  virtual void DecodeRowsToPlanes(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount);

 protected:
  const Frame& GetFrame();
  GXJPEGImageDescription Describe();
  // Checks a format, and replaces the automatic one.
  GXJPEGColorFormat ResolveFormat(GXJPEGColorFormat format) const;
  // Throws unless all of the image is still to be decoded, with this transform.
  void CheckUnread(Scale transform);
  // The next rows of the frame itself.
  void DecodeFrameRows(OutputRequest request, uint32_t rowCount);

 private:
  // The frame in the units of its bands: pixels, or blocks at an eighth.
  struct BandGrid {
    uint32_t width;
    uint32_t height;
    uint32_t mcuHeight;
  };

  // Runs a step that takes from the stream, after which a failure is final.
  template <class Step>
  void Advance(const Step& step) {
    if (status_ == eGXJPEGErrorNone) status_ = Guard(eGXJPEGErrorUnexpected, step);
    Require(status_ == eGXJPEGErrorNone, status_);
  }

  BandGrid GetBandGrid();
  Driver& GetDriver();
  void CheckRequest(const OutputRequest& request);

  ImageSource source_;
  GXJPEGDecodeParameters parameters_;
  GXJPEGDecodeMode mode_;
  Scale scale_;  // What the transform makes of the blocks, which a resampled decode keeps whole.
  GXJPEGDecodeOptions options_;
  GXJPEGColorFormat format_ = eGXJPEGColorAutomatic;
  GXJPEGUpsamplingFilter filter_ = eGXJPEGUpsampleReplicate;
  bool hasHeader_ = false;
  GXJPEGError status_ = eGXJPEGErrorNone;
  std::unique_ptr<Driver> driver_;
};

}  // namespace GXJPEG::Impl::inline Decoding
