// Several queries preset their outputs, which is what the host finds there if the decoder throws.

#include "quor/decoder.h"

#include <algorithm>
#include <functional>

#include "api/guard.h"
#include "api/library_instance.h"
#include "core/decoder.h"
#include "formats/format_table.h"

using namespace QUOR;
using namespace QUOR::Impl;

namespace {

// Serves the queries with a single answer. The preset's type is kept out of deduction, so Value
// comes from the answer pointer alone: with a uint8_t answer and the literal 0, deducing from both
// would give uint8_t and int and fail to compile. std::invoke lets the query be a member function
// of Decoder or, where an index is needed, a lambda that takes the decoder.
template <class Value, class Query>
QUORError Ask(Decoder* decoder, Value* answer, std::type_identity_t<Value> preset, Query query) {
  return Guard(Required(decoder, answer), [&] {
    *answer = preset;
    *answer = std::invoke(query, decoder);
  });
}

// The size is checked and written first, so a length that does not fit 32 bits is refused before
// either output changes. An empty view gives size 0 and a null pointer, even if the view itself
// points somewhere. The bytes are not copied: the host receives the view's own pointer.
void HandOut(ByteView bytes, const uint8_t** data, uint32_t* size) {
  *size = CheckedCast<uint32_t>(bytes.size(), eQUORErrorLimitExceeded);
  *data = bytes.empty() ? nullptr : bytes.data();
}

// Serves the metadata blocks that are either there or empty. Nothing is preset: if the query
// throws, both outputs keep what the host had in them.
QUORError AskBlock(Decoder* decoder, const uint8_t** data, uint32_t* size,
                   ByteView (Decoder::*query)()) {
  return Guard(Required(decoder, data, size), [&] { HandOut((decoder->*query)(), data, size); });
}

// Unlike AskBlock, this tells a missing blob from an empty one: an empty blob sets found to 1 with
// size 0, a missing one sets found to 0 with null data. The size is not written for a missing
// blob, so a host must look at found before it reads the size.
template <class Query>
QUORError AskBlob(Decoder* decoder, const uint8_t** data, uint32_t* size, uint32_t* found,
                  Query query) {
  return Guard(Required(decoder, data, size, found), [&] {
    *data = nullptr;
    // The query runs after data has been set to null, so a throw leaves null data and an untouched
    // found. A blob too long for 32 bits ends the same way, because its size is converted before
    // its pointer is handed out.
    const std::optional<ByteView> blob = query();
    if (blob) {
      *size = CheckedCast<uint32_t>(blob->size(), eQUORErrorLimitExceeded);
      *data = blob->data();
    }
    *found = blob.has_value();
  });
}

// Shared by the 32-bit and 64-bit forms of the query; Count is the type of their two byte counts.
// The component order is handed on as a pointer, not copied.
template <class Count>
QUORError AskPixelPart(Decoder* decoder, uint32_t part, uint32_t* componentCount,
                       const uint32_t** componentOrder, uint32_t* bitsPerPixel, Count* bytesPerRow,
                       Count* totalBytes) {
  const auto handOut = [&](const PixelPartInfo& info) {
    // Checking the larger of the two counts covers both, which is why the plain casts below lose
    // nothing. The result is dropped; the call is here to throw before any output is written, so
    // the presets survive. Example: 40000 x 40000 pixels of 4 bytes take 160000 bytes a row, which
    // fits, but 6400000000 in all, which is more than 4294967295: the 32-bit form refuses, and the
    // 64-bit form answers.
    CheckedCast<Count>(std::max(info.bytesPerRow, info.totalBytes), eQUORErrorLimitExceeded);
    *componentCount = info.componentCount;
    *componentOrder = info.componentOrder;
    *bitsPerPixel = info.bitsPerPixel;
    *bytesPerRow = static_cast<Count>(info.bytesPerRow);
    *totalBytes = static_cast<Count>(info.totalBytes);
  };
  return Guard(
      Required(decoder, componentCount, componentOrder, bitsPerPixel, bytesPerRow, totalBytes),
      [&] {
        // If the decoder throws, the host finds no components, a null order and 0 bytes per row,
        // but 1 as both the bits per pixel and the total bytes.
        PixelPartInfo preset;
        preset.bitsPerPixel = 1;
        preset.totalBytes = 1;
        handOut(preset);
        handOut(decoder->GetPixelPartInfo(part));
      });
}

}  // namespace

QUORError QUORLibCreateDecoder(LibraryInstance* instance, InputStream* stream,
                               DecodeOptions* options, Decoder** decoder) {
  // The stream and the options go to the factory by reference, so they are dereferenced in the
  // body, after the check of all three handles.
  return Create(Required(instance, stream, options), decoder,
                [&] { return instance->GetDecoderFactory().CreateDecoder(*stream, *options); });
}

QUORError QUORLibCreateDecoderForFormatType(LibraryInstance* instance, InputStream* stream,
                                            DecodeOptions* options, QUORFormatType format,
                                            Decoder** decoder) {
  // eQUORFormatNone is turned down with the missing handles, before the table is searched.
  return Create(Required(instance, stream, options) && format != eQUORFormatNone, decoder, [&] {
    const DecoderFormat* row = FindDecoderFormat(format);
    // The row may be null, so it is tested before its functions are called. A format without a row
    // and one that is not available end alike, with a null decoder passed back to Create.
    return row && row->isAvailable() ? row->createDecoder(*stream, *options) : nullptr;
  });
}

void QUORLibDestroyDecoder(Decoder* decoder) { delete decoder; }

QUORError QUORDecoderGetFormatType(Decoder* decoder, uint32_t* format) {
  return Guard(Required(decoder, format), [&] { *format = decoder->GetFormatType().code; });
}

QUORError QUORDecoderGetImageSize(Decoder* decoder, QUORDimension* size) {
  return Guard(Required(decoder, size), [&] { *size = decoder->GetImageSize(); });
}

QUORError QUORDecoderGetImageResolution(Decoder* decoder, uint32_t* unit, double* x, double* y,
                                        uint32_t* present) {
  // Used twice, for the preset and for the real answer, so both fill the same outputs.
  const auto handOut = [&](const Resolution& resolution) {
    *unit = resolution.unit;
    *x = resolution.x;
    *y = resolution.y;
    // This output is optional: it is left out of the check below and may be null.
    if (present) *present = resolution.present;
  };
  return Guard(Required(decoder, unit, x, y), [&] {
    // Until the decoder answers, the outputs hold an aspect ratio of -1 by -1, marked as not
    // present.
    handOut({eQUORResolutionAspectRatio, -1.0, -1.0, false});
    handOut(decoder->GetImageResolution());
  });
}

QUORError QUORDecoderGetComponentCount(Decoder* decoder, uint32_t* count) {
  return Ask(decoder, count, 0, &Decoder::GetComponentCount);
}

QUORError QUORDecoderGetComponentInfo(Decoder* decoder, uint32_t index, uint32_t* bitDepth,
                                      QUORComponentType* type) {
  const auto handOut = [&](ComponentInfo info) {
    *bitDepth = info.bitDepth;
    *type = info.type;
  };
  return Guard(Required(decoder, bitDepth, type), [&] {
    // A default ComponentInfo presets a depth of 0 and the type eQUORComponentColor.
    handOut({});
    handOut(decoder->GetComponentInfo(index));
  });
}

QUORError QUORDecoderGetColorInfo(Decoder* decoder, uint32_t index, uint32_t* channel) {
  return Ask(decoder, channel, 0, [&](Decoder* self) { return self->GetColorInfo(index); });
}

QUORError QUORDecoderGetCommonColorBitDepth(Decoder* decoder, uint32_t* bitDepth) {
  return Ask(decoder, bitDepth, 0, &Decoder::GetCommonColorBitDepth);
}

QUORError QUORDecoderGetSourceBitDepth(Decoder* decoder, uint8_t* bitDepth) {
  return Ask(decoder, bitDepth, 0, &Decoder::GetSourceBitDepth);
}

QUORError QUORDecoderGetColorSpace(Decoder* decoder, uint32_t* colorSpace) {
  return Ask(decoder, colorSpace, eQUORColorSpaceOther, &Decoder::GetColorSpace);
}

// No preset here: the output is assigned after the decoder returns, so a throw leaves the host's
// old value.
QUORError QUORDecoderGetTransparencyType(Decoder* decoder, uint32_t* type) {
  return Guard(Required(decoder, type), [&] { *type = decoder->GetTransparencyType(); });
}

// Answers directly and drops the error of Guard. False therefore means either that direct decoding
// is not possible or that the question failed.
bool QUORDecoderGetDirectDecode(Decoder* decoder, QUORFormatType format) {
  bool possible = false;
  Guard(Required(decoder), [&] { possible = decoder->GetDirectDecode(format); });
  return possible;
}

QUORError QUORDecoderGetPackingInfo(Decoder* decoder, uint32_t* packing, uint32_t* partCount) {
  const auto handOut = [&](PackingInfo info) {
    if (packing) *packing = info.packing;
    if (partCount) *partCount = info.partCount;
  };
  // Either output may be null, but not both, since the call would then have nothing to answer.
  return Guard(Required(decoder) && (packing || partCount), [&] {
    handOut({eQUORPackingUnknown, 0});
    handOut(decoder->GetPackingInfo());
  });
}

QUORError QUORDecoderGetPixelPartInfoBigFilesSupported(
    Decoder* decoder, uint32_t part, uint32_t* componentCount, const uint32_t** componentOrder,
    uint32_t* bitsPerPixel, uint64_t* bytesPerRow, uint64_t* totalBytes) {
  return AskPixelPart(decoder, part, componentCount, componentOrder, bitsPerPixel, bytesPerRow,
                      totalBytes);
}

QUORError QUORDecoderGetPixelPartInfo(Decoder* decoder, uint32_t part, uint32_t* componentCount,
                                      const uint32_t** componentOrder, uint32_t* bitsPerPixel,
                                      uint32_t* bytesPerRow, uint32_t* totalBytes) {
  return AskPixelPart(decoder, part, componentCount, componentOrder, bitsPerPixel, bytesPerRow,
                      totalBytes);
}

QUORError QUORDecoderFillPixelPartBuffers(Decoder* decoder, void** buffers, uint32_t count,
                                          uint32_t tile) {
  // The check and the decoder get the same count. Sizes of buffers are not passed, so the host
  // must have allocated each one from the pixel part's figures beforehand.
  return Guard(Required(decoder) && RequiredEach(buffers, count), [&] {
    decoder->FillPixelPartBuffers({buffers, count}, tile);
  });
}

// The budget is widened with its sign, so a negative number turns into a huge one: -1 becomes
// 18446744073709551615, not 4294967295.
QUORError QUORDecoderSetMaxTileBufferSize(Decoder* decoder, int32_t bytes) {
  return QUORDecoderSetMaxTileBufferSizeBigFilesSupported(decoder,
                                                          static_cast<uint64_t>(int64_t{bytes}));
}

QUORError QUORDecoderSetMaxTileBufferSizeBigFilesSupported(Decoder* decoder, uint64_t bytes) {
  // The decoder answers whether it takes the budget; a refusal is reported to the host as
  // eQUORErrorEndOfData.
  return Guard(Required(decoder),
               [&] { Require(decoder->SetMaxTileBufferSize(bytes), eQUORErrorEndOfData); });
}

QUORError QUORDecoderGetTileInfo(Decoder* decoder, QUORDimension* size, QUORPoint* origin) {
  // Checks its arguments itself in order to choose the code, eQUORErrorFailed, and then needs just
  // CatchError for the query. The pair is fetched whole before either output is written, so a
  // throw changes neither.
  if (!Required(decoder, size, origin)) return eQUORErrorFailed;
  return CatchError([&] {
    const TileInfoPair tile = decoder->GetTileInfo();
    *size = tile.size;
    *origin = tile.origin;
  });
}

QUORError QUORDecoderDecodeNextTile(Decoder* decoder, uint32_t* more) {
  // The outcome arrives as 1 or 0. If the step throws, the output keeps its old value, so the
  // error code has to be looked at first.
  return Guard(Required(decoder, more), [&] { *more = decoder->NextTile(); });
}

QUORError QUORDecoderDecodeNextImage(Decoder* decoder, uint8_t* hasNext) {
  return Guard(Required(decoder, hasNext), [&] { *hasNext = decoder->NextImage(); });
}

QUORError QUORDecoderHasPalettedComponent(Decoder* decoder, uint32_t* hasPalette) {
  return Ask(decoder, hasPalette, 0, &Decoder::HasPalettedComponent);
}

QUORError QUORDecoderGetPaletteInfo(Decoder* decoder, uint32_t* entryCount,
                                    uint32_t* componentsPerEntry, uint32_t* reserved,
                                    const uint32_t** componentDepths, uint32_t* bitsPerComponent,
                                    const void** entries) {
  const auto handOut = [&](const PaletteInfo& info) {
    *entryCount = info.entryCount;
    *componentsPerEntry = info.componentsPerEntry;
    *reserved = info.reserved;
    *componentDepths = info.componentDepths;
    *bitsPerComponent = info.bitsPerComponent;
    *entries = info.entries;
  };
  return Guard(Required(decoder, entryCount, componentsPerEntry, reserved, componentDepths,
                        bitsPerComponent, entries),
               [&] {
                 // A default PaletteInfo leaves 8 in reserved, a number no real palette has, along
                 // with zero counts and null pointers. A host can thus recognise that no palette
                 // was delivered.
                 handOut({});
                 handOut(decoder->GetPaletteInfo());
               });
}

QUORError QUORDecoderGetPaletteColorInfo(Decoder* decoder, uint32_t index, uint32_t* channel) {
  return Guard(Required(decoder, channel), [&] { *channel = decoder->GetPaletteColorInfo(index); });
}

QUORError QUORDecoderGetPaletteTransparencyType(Decoder* decoder, uint32_t* type) {
  return Guard(Required(decoder, type), [&] { *type = decoder->GetPaletteTransparencyType(); });
}

QUORError QUORDecoderGetPaletteFullyTransparentValue(Decoder* decoder, uint32_t* index) {
  return Guard(Required(decoder, index),
               [&] { *index = decoder->GetPaletteFullyTransparentValue(); });
}

QUORError QUORDecoderGetGlobalTransparencyIndex(Decoder* decoder, uint32_t* index) {
  // The decoder is checked but not asked: every format gets eQUORNoIndex.
  return Guard(Required(decoder, index), [&] { *index = eQUORNoIndex; });
}

QUORError QUORDecoderGetICCProfile(Decoder* decoder, const uint8_t** data, uint32_t* size) {
  return AskBlock(decoder, data, size, &Decoder::GetICCProfile);
}

QUORError QUORDecoderGetXMPData(Decoder* decoder, const uint8_t** data, uint32_t* size) {
  return AskBlock(decoder, data, size, &Decoder::GetXMPData);
}

QUORError QUORDecoderGetIPTCData(Decoder* decoder, const uint8_t** data, uint32_t* size) {
  return AskBlock(decoder, data, size, &Decoder::GetIPTCData);
}

QUORError QUORDecoderGetEXIF_1_Data(Decoder* decoder, const uint8_t** data, uint32_t* size) {
  return AskBlock(decoder, data, size, &Decoder::GetEXIF_1_Data);
}

QUORError QUORDecoderGetEXIF_3_Data(Decoder* decoder, const uint8_t** data, uint32_t* size) {
  return AskBlock(decoder, data, size, &Decoder::GetEXIF_3_Data);
}

QUORError QUORDecoderGetMetaDataIntegerValue(Decoder* decoder, QUORFormatType format, uint32_t key,
                                             uint32_t* value, uint32_t* found) {
  return Guard(Required(decoder, value, found), [&] {
    *value = UINT32_MAX;
    // A value that is not found leaves UINT32_MAX in place. As a real value could be the same
    // number, found is what decides.
    const std::optional<uint32_t> answer = decoder->GetMetaDataIntegerValue(format, key);
    if (answer) *value = *answer;
    *found = answer.has_value();
  });
}

QUORError QUORDecoderGetMetaDataBlob(Decoder* decoder, QUORFormatType format, uint32_t key,
                                     const uint8_t** data, uint32_t* size, uint32_t* found) {
  return AskBlob(decoder, data, size, found, [&] { return decoder->GetMetaDataBlob(format, key); });
}

QUORError QUORDecoderGetMetaDataBlobAtIndex(Decoder* decoder, QUORFormatType format, uint32_t key,
                                            uint32_t index, const uint8_t** data, uint32_t* size,
                                            uint32_t* found) {
  return AskBlob(decoder, data, size, found,
                 [&] { return decoder->GetMetaDataBlobAtIndex(format, key, index); });
}

QUORError QUORDecoderGetMetaDataBlobClientBuffer(Decoder* decoder, QUORFormatType format,
                                                 uint32_t key, uint32_t index, void* buffer,
                                                 uint32_t bufferSize, uint32_t* written,
                                                 uint32_t* more) {
  // The buffer must have room for at least one byte; a size of 0 is turned down with the null
  // pointers.
  return Guard(Required(decoder, buffer, written, more) && bufferSize != 0, [&] {
    // Here the bytes go into the host's own buffer rather than out as a pointer. The output more
    // is 1 whenever a portion came, even if it was the last, so a host reading in portions goes on
    // until a call gives more as 0 and written as 0.
    const std::optional<uint32_t> portion = decoder->GetMetaDataBlobClientBuffer(
        format, key, index, {static_cast<uint8_t*>(buffer), bufferSize});
    *written = portion.value_or(0);
    *more = portion.has_value();
  });
}
