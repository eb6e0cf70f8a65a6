/*
 * Decodes a JPEG XR file with jxrlib and reports its pixels along with what the header says of its
 * coding. The pixel format found by GUID decides the shape of the image, and the header fields are
 * taken before the pixels are decoded. Failures of jxrlib calls become exceptions, and handles
 * release the decoder first, then the stream, then the padded bytes under it.
 */
#include "support/jxr_files.h"

#include <algorithm>

#include "support/host.h"

#define __ANSI__
#include <JXRGlue.h>

namespace QUOR::Test {
namespace {

void Expect(ERR result) {
  if (Failed(result)) throw std::runtime_error("jxrlib failed with " + std::to_string(result));
}

}  // namespace

JXRContents ReadJXR(ByteSpan file) {
  // The decoder reads ahead in whole packets.
  ByteVector padded(file.begin(), file.end());
  padded.resize(file.size() + 16384);
  WMPStream* stream = nullptr;
  Expect(CreateWS_Memory(&stream, padded.data(), padded.size()));
  const Handle<WMPStream> streamOwner(stream, [](WMPStream* owned) { owned->Close(&owned); });
  PKImageDecode* decoder = nullptr;
  Expect(PKImageDecode_Create_WMP(&decoder));
  const Handle<PKImageDecode> owner(decoder, [](PKImageDecode* owned) { owned->Release(&owned); });
  Expect(decoder->Initialize(decoder, stream));

  PKPixelInfo format = {.pGUIDPixFmt = &decoder->guidPixFormat};
  Expect(PixelFormatLookup(&format, LOOKUP_FORWARD));
  // A reference, not a copy: the alpha mode set through it below has to reach the decoder before
  // Copy.
  CWMIStrCodecParam& codec = decoder->WMP.wmiSCP;
  // jxrlib stores tile counts less one, so an undivided image has 0 and 0 there and gives 1 x 1
  // here.
  JXRContents contents = {.image = Image::Blank({decoder->uWidth, decoder->uHeight},
                                                format.uSamplePerPixel, format.uBitsPerSample),
                          .isCmyk = format.cfColorFormat == CMYK,
                          .internalColorFormat = codec.cfColorFormat,
                          .overlapLevel = codec.olOverlap,
                          .inFrequencyOrder = codec.bfBitstreamFormat == FREQUENCY,
                          .hasPlanarAlpha = decoder->WMP.bHasAlpha != 0,
                          .tiles = {codec.cNumOfSliceMinus1V + 1, codec.cNumOfSliceMinus1H + 1}};

  Image& image = contents.image;
  // 2 decodes the alpha along with the image, 0 leaves it out.
  codec.uAlphaMode = (format.grBit & PK_pixfmtHasAlpha) ? 2 : 0;
  const PKRect all = {0, 0, static_cast<I32>(image.size.width),
                      static_cast<I32>(image.size.height)};
  Expect(decoder->Copy(decoder, &all, image.bytes.data(), image.rowBytes));
  // BGR bytes stay where they are; only the order changes, so that red is found at sample 2 and
  // blue at sample 0.
  if (format.grBit & PK_pixfmtBGR) std::swap(image.order[0], image.order[2]);
  // The depth is part of the condition, so other depths skip the loop. At 16 bits the bytes 34 12
  // become 12 34.
  for (size_t i = 0; image.bitDepth == 16 && i < image.bytes.size(); i += 2) {
    std::swap(image.bytes[i], image.bytes[i + 1]);
  }
  return contents;
}

}  // namespace QUOR::Test
