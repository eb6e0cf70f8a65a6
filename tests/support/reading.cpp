/*
 * Reads a file through the decoder in a chosen way and records each answer as bytes, so that two
 * readings can be compared. A Reader describes each image, fetches its pixels whole or in bands,
 * then its metadata, and moves on to the next image; going backwards through frames replaces all
 * of that. The Want functions set the decode options for the ways that WaysToRead lists. Read
 * turns a failure into the reading's code, and FindWrongAnswer compares the result with a right
 * one.
 */
#include "support/reading.h"

#include <algorithm>

#include "support/samples.h"

namespace QUOR::Test {
namespace {

// Appends to the caller's Reading, so answers given before an exception are kept. decoding_ is
// declared first because format_ is asked from it.
class Reader {
 public:
  Reader(MemoryStream& file, const Way& way, uint8_t background, Reading& reading)
      : decoding_(file, way.configure, way.format),
        format_(decoding_.Ask(QUORDecoderGetFormatType)),
        fills_(way.fills),
        background_(background),
        answers_(reading.answers) {}

  void ReadAll() {
    if (fills_ == Way::kFramesBackwards) return ReadFramesBackwards();
    // The note is made before the condition is tested, so the final "no" is recorded too: two
    // images give 1, then 0.
    for (bool more = true; more; Note("next image", {more})) {
      Describe();
      if (fills_ == Way::kBands) {
        ReadBands();
      } else {
        Fill(eQUORWholeImage);
      }
      ReadMetadata();
      more = decoding_.NextImage();
    }
  }

 private:
  void Describe() {
    const QUORDimension size = decoding_.Size();
    Note("description",
         {size.width, size.height, decoding_.Ask(QUORDecoderGetComponentCount),
          decoding_.Ask(QUORDecoderGetColorSpace), decoding_.Ask(QUORDecoderGetTransparencyType)});
    if (decoding_.Ask(QUORDecoderGetColorSpace) != eQUORColorSpaceIndexed) return;
    const PaletteInfo palette = decoding_.Palette();
    const auto* entries = static_cast<const uint8_t*>(palette.entries);
    // The entries are copied as plain bytes, entryCount times componentsPerEntry of them.
    answers_.push_back(
        {"palette", {entries, entries + palette.entryCount * palette.componentsPerEntry}});
  }

  void ReadMetadata() {
    for (const auto query : {QUORDecoderGetICCProfile, QUORDecoderGetXMPData,
                             QUORDecoderGetIPTCData, QUORDecoderGetEXIF_1_Data}) {
      answers_.push_back({"metadata", decoding_.Block(query)});
    }
    if (format_ != eQUORFormatPNG) return;
    // Fetches the chunks in portions of up to 20 bytes until the decoder has no more. The last
    // round adds an empty answer, and the cut to size removes unused background bytes.
    for (bool more = true; more;) {
      ByteVector portion(20, background_);
      uint32_t size = 0;
      more = decoding_.Ask(QUORDecoderGetMetaDataBlobClientBuffer, format_, eQUORPngKeyChunkBody,
                           0u, portion.data(), 20u, &size);
      portion.resize(more ? size : 0);
      answers_.push_back({"private chunk", portion});
    }
  }

  void ReadBands() {
    // Half of what the whole image needs, as the limit for one band.
    const uint64_t budget = decoding_.Allocate().bytes.size() / 2;
    const QUORError code = QUORDecoderSetMaxTileBufferSizeBigFilesSupported(decoding_, budget);
    // This code is taken to mean that bands are not to be had, and the image is read in one go.
    // Any other error is thrown by Check.
    if (code == eQUORErrorEndOfData) return Fill(eQUORWholeImage);
    Check(code);
    for (bool more = true; more; Note("next band", {more})) {
      QUORDimension size;
      const auto origin = decoding_.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
      Note("band", {origin.y, size.height});
      Fill(eQUORWholeImage);
      // Its pixel part goes on describing the whole image.
      if (format_ == eQUORFormatWEBP) {
        // Keeps the rows of this band only: 16 rows of 400 bytes leave 6400.
        answers_.back().bytes.resize(decoding_.Allocate().rowBytes * size.height);
      }
      more = decoding_.Ask(QUORDecoderDecodeNextTile);
    }
  }

  void ReadFramesBackwards() {
    // One query serves both formats, which works only while the two keys have the same value.
    static_assert(uint32_t{eQUORGifValueFrameCount} == eQUORWebPKeyFrameCount);
    const uint32_t count = decoding_.Integer(format_, eQUORGifValueFrameCount).value_or(0);
    Note("frame count", {count});
    // Counts down without going below 0: a count of 3 gives 2, 1, 0, and a count of 0 no frame at
    // all.
    for (uint32_t frame = count; frame-- > 0;) Fill(frame);
  }

  // Fetches all parts of the pixels, one buffer for each, so planar packing works like a single
  // buffer. The buffers start out filled with the background, so bytes that the decoder leaves
  // alone keep that value.
  void Fill(uint32_t tile) {
    std::vector<ByteVector> parts(std::max(decoding_.Ask(QUORDecoderGetPackingInfo, nullptr), 1u));
    std::vector<void*> buffers;
    for (uint32_t part = 0; part < parts.size(); ++part) {
      parts[part].assign(decoding_.Allocate(part).bytes.size(), background_);
      // The masks of an icon family are images of no size.
      if (parts[part].empty()) return;
      // The pointers stay valid because parts has its final size from the start and its elements
      // are moved only after filling.
      buffers.push_back(parts[part].data());
    }
    const auto fill = [&] {
      return QUORDecoderFillPixelPartBuffers(decoding_, buffers.data(), buffers.size(), tile);
    };
    const QUORError code = fill();
    // A failed call is repeated once with the same buffers. If that fails too, the first code is
    // thrown; if it works, the answer's question tells of the second try.
    if (code != eQUORErrorNone && fill() != eQUORErrorNone) throw CallFailed(code);
    const char* question = code == eQUORErrorNone ? "pixels" : "pixels at the second try";
    for (ByteVector& part : parts) answers_.push_back({question, std::move(part)});
  }

  void Note(const char* question, std::initializer_list<uint32_t> values) {
    // The numbers are stored in the machine's byte order.
    const auto* bytes = reinterpret_cast<const uint8_t*>(values.begin());
    answers_.push_back({question, {bytes, bytes + values.size() * sizeof(uint32_t)}});
  }

  Decoding decoding_;
  QUORFormatType format_;
  Way::Fills fills_;
  uint8_t background_;
  std::vector<Reading::Answer>& answers_;
};

void WantPrivateChunks(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetPrivateChunkNames(options, kSampleChunkName));
  Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatPNG, eQUORPngOptionChunkNameCount, 1));
}

// Palette colours, 8 bits and an added alpha of 255 bring differing files to one kind of pixel
// before the rotation.
void WantTurnedRgba(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits));
  Check(QUORDecodeOptionsSetPalette(options, eQUORPaletteOptionColors));
  Check(QUORDecodeOptionsSetTransparency(options, eQUORTransparencyOptionAddAlpha, 255));
  Check(QUORDecodeOptionsSetImageOrientation(options, eQUOROrientationRotateClockwise));
}

void WantOtherSize(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits));
  Check(QUORDecodeOptionsSetPalette(options, eQUORPaletteOptionColors));
  // The target is fixed whatever the image's size, so the proportions usually change as well.
  Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, {14, 40}));
}

void WantHalfScale(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetDirectDecode(options, eQUORDirectDecodeHalf));
}

void WantCanvas(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetPalette(options, eQUORPaletteOptionColors));
  Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatGIF, eQUORGifOptionCanvasMode,
                                     eQUORGifCanvasWithAlpha));
}

}  // namespace

void WantCoefficients(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetPackingType(options, eQUORPackingPlanar));
  Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1));
}

// The way's own options are set first, if it has any; the one for reading in bands has none. The
// lambda keeps a copy of them, so the result does not depend on the argument's lifetime.
Way Tolerant(const Way& way) {
  const Configure configure = [strict = way.configure](DecodeOptions* options) {
    if (strict) strict(options);
    Check(QUORDecodeOptionsSetNoDecodeErrors(options, 1));
  };
  return {way.name + ", tolerating errors", configure, way.fills};
}

std::vector<Way> WaysToRead(QUORFormatCode format) {
  std::vector<Way> ways = {{"as stored", WantPrivateChunks},
                           {"turned", WantTurnedRgba},
                           {"resampled", WantOtherSize},
                           {"in bands", {}, Way::kBands}};
  if (format == eQUORFormatJPEG) {
    ways.push_back({"at half scale", WantHalfScale});
    ways.push_back({"as coefficients", WantCoefficients});
  }
  if (format == eQUORFormatGIF) ways.push_back({"on a canvas", WantCanvas});
  if (format == eQUORFormatGIF || format == eQUORFormatWEBP) {
    ways.push_back({"backwards", WantCanvas, Way::kFramesBackwards});
  }
  return ways;
}

Reading Read(MemoryStream& file, const Way& way, uint8_t background) {
  Reading reading;
  // The Reader is created inside the call, so a failure to open the file ends up in the code as
  // well.
  reading.code = CodeOf([&] { Reader(file, way, background, reading).ReadAll(); });
  return reading;
}

Reading Read(ByteSpan file, const Way& way, uint8_t background) {
  MemoryStream stream(file);
  return Read(stream, way, background);
}

// Returns an empty string if nothing is wrong. A reading that ended with an error may be shorter,
// as long as its answers agree: 5 of 8 pass with an error code, but without one they count as
// missing.
std::string FindWrongAnswer(const Reading& reading, const Reading& right) {
  for (size_t i = 0; i < reading.answers.size(); ++i) {
    // The size is compared first, so an answer beyond the right ones is reported and never looked
    // up.
    if (i == right.answers.size() || reading.answers[i].bytes != right.answers[i].bytes) {
      return "answer " + std::to_string(i) + ": " + reading.answers[i].question;
    }
  }
  const bool whole = reading.answers.size() == right.answers.size();
  return whole || reading.code != eQUORErrorNone ? "" : "answers are missing";
}

}  // namespace QUOR::Test
