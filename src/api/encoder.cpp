/*
 * Exports the operations on an existing encoder as plain functions that return a QUORError. Each
 * one that reports an error tests its arguments first and does the work in a body that Guard runs,
 * so an exception from the encoder comes back as an error code. Metadata blocks share SetBlock,
 * which picks the encoder method through a member pointer. Operations that only some formats offer
 * pass through OneOf, which turns the other formats away before the encoder's method is called.
 */
#include "quor/encoder.h"

#include "api/guard.h"
#include "core/encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

namespace {

// An empty block may come with a null pointer, but a non-empty one needs data. The size is 64 bits
// wide so that signed and unsigned 32-bit callers both keep their value: an int32_t of -1 stays -1
// and is refused, while a uint32_t of 4294967295 stays positive.
bool IsValidBlock(const uint8_t* data, int64_t size) { return size == 0 || (size > 0 && data); }

// The setter is a member pointer, so that every kind of block goes through the same checks and the
// same conversion to a ByteView.
QUORError SetBlock(Encoder* encoder, const uint8_t* data, int32_t size,
                   void (Encoder::*setter)(ByteView)) {
  // The size test has to come before the cast, because a size of -1 would turn into the largest
  // size_t. Guard skips the body when the test fails.
  return Guard(Required(encoder) && IsValidBlock(data, size), [&] {
    (encoder->*setter)({data, static_cast<size_t>(size)});
  });
}

// The encoder, for the operations that only some formats offer.
Encoder& OneOf(std::initializer_list<QUORFormatType> formats, Encoder* encoder) {
  // Require leaves by an exception, so OneOf belongs inside a Guard body. It also reads the
  // encoder, which must already be known not to be null.
  Require(std::ranges::count(formats, encoder->GetFormatType()) != 0, eQUORErrorNotSupported);
  return *encoder;
}

}  // namespace

// Deleting null does nothing, so a handle that a failed creation set to null can be passed here.
void QUORLibDestroyEncoder(Encoder* encoder) { delete encoder; }

// The format is written only when both pointers are set; after an invalid argument the caller's
// variable keeps its old value.
QUORError QUOREncoderGetFormatType(Encoder* encoder, uint32_t* format) {
  return Guard(Required(encoder, format), [&] { *format = encoder->GetFormatType().code; });
}

// The progress function is required, but the context may be null, as it is only handed on.
QUORError QUOREncoderRegisterProgressCallback(Encoder* encoder, QUORProgressCallback callback,
                                              void* context) {
  return Guard(Required(encoder, callback.progress),
               [&] { encoder->RegisterProgressCallback(context, callback); });
}

QUORError QUOREncoderSetImageSize(Encoder* encoder, QUORDimension size) {
  return Guard(Required(encoder), [&] { encoder->SetImageSize(size); });
}

QUORError QUOREncoderSetImageResampling(Encoder* encoder, uint32_t method, QUORDimension target) {
  return Guard(Required(encoder), [&] {
    encoder->SetImageResampling({QUORResamplingMethod{method}, target});
  });
}

QUORError QUOREncoderSetCommonColorBitDepth(Encoder* encoder, uint32_t bitDepth) {
  return Guard(Required(encoder), [&] { encoder->SetCommonColorBitDepth(bitDepth); });
}

QUORError QUOREncoderSetColorSpace(Encoder* encoder, uint32_t colorSpace) {
  return Guard(Required(encoder), [&] { encoder->SetColorSpace(QUORColorSpace{colorSpace}); });
}

QUORError QUOREncoderSetTransparencyType(Encoder* encoder, uint32_t type) {
  return Guard(Required(encoder),
               [&] { encoder->SetTransparencyType(QUORTransparencyType{type}); });
}

QUORError QUOREncoderSetImageResolution(Encoder* encoder, int32_t unit, double x, double y) {
  return Guard(Required(encoder),
               [&] { encoder->SetImageResolution(static_cast<QUORResolutionUnit>(unit), x, y); });
}

// The record takes over the caller's pointers, not the arrays behind them. It can be filled before
// the check because nothing is read through the pointers here. Both arrays are required even when
// entryCount is 0.
QUORError QUOREncoderSetPaletteInfo(Encoder* encoder, uint32_t entryCount,
                                    uint32_t componentsPerEntry, uint32_t reserved,
                                    const uint32_t* componentDepths, uint32_t bitsPerComponent,
                                    const void* entries) {
  PaletteInfo info;
  info.entryCount = entryCount;
  info.componentsPerEntry = componentsPerEntry;
  info.reserved = reserved;
  info.componentDepths = componentDepths;
  info.bitsPerComponent = bitsPerComponent;
  info.entries = entries;
  return Guard(Required(encoder, componentDepths, entries), [&] { encoder->SetPaletteInfo(info); });
}

QUORError QUOREncoderSetPaletteTransparencyType(Encoder* encoder, uint32_t type) {
  return Guard(Required(encoder),
               [&] { encoder->SetPaletteTransparencyType(QUORTransparencyType{type}); });
}

QUORError QUOREncoderSetPaletteFullyTransparentIndex(Encoder* encoder, uint32_t index) {
  return Guard(Required(encoder), [&] { encoder->SetPaletteFullyTransparentIndex(index); });
}

// The version with 64-bit sizes does the work for both exports. Rows and totals beyond 4294967295
// bytes can be given only through this one.
QUORError QUOREncoderSetPixelPartInfoBigFilesSupported(Encoder* encoder, uint32_t part,
                                                       uint32_t componentCount,
                                                       const uint32_t* componentOrder,
                                                       uint32_t bitsPerPixel, uint64_t bytesPerRow,
                                                       uint64_t totalBytes) {
  PixelPartInfo info;
  info.componentCount = componentCount;
  info.componentOrder = componentOrder;
  info.bitsPerPixel = bitsPerPixel;
  info.bytesPerRow = bytesPerRow;
  info.totalBytes = totalBytes;
  return Guard(Required(encoder, componentOrder), [&] { encoder->SetPixelPartInfo(part, info); });
}

// Both byte counts widen to 64 bits without loss, so the checks and the error codes are those of
// the call below.
QUORError QUOREncoderSetPixelPartInfo(Encoder* encoder, uint32_t part, uint32_t componentCount,
                                      const uint32_t* componentOrder, uint32_t bitsPerPixel,
                                      uint32_t bytesPerRow, uint32_t totalBytes) {
  return QUOREncoderSetPixelPartInfoBigFilesSupported(encoder, part, componentCount, componentOrder,
                                                      bitsPerPixel, bytesPerRow, totalBytes);
}

QUORError QUOREncoderSetTileInfo(Encoder* encoder, QUORDimension size, QUORPoint origin,
                                 uint8_t flag) {
  return Guard(Required(encoder), [&] { encoder->SetTileInfo({size, origin}, flag); });
}

// Unlike the other blocks, a profile can't be empty: size 0 is refused here, before the encoder is
// even looked at. A negative size gets the same error from SetBlock.
QUORError QUOREncoderSetICCProfile(Encoder* encoder, const uint8_t* data, int32_t size) {
  return size == 0 ? eQUORErrorInvalidArgument
                   : SetBlock(encoder, data, size, &Encoder::SetICCProfile);
}

// A size of 0 is valid and reaches the encoder as an empty view, with or without a data pointer.
// The same holds for the IPTC and EXIF blocks below.
QUORError QUOREncoderSetXMPData(Encoder* encoder, const uint8_t* data, int32_t size) {
  return SetBlock(encoder, data, size, &Encoder::SetXMPData);
}

QUORError QUOREncoderSetIPTCData(Encoder* encoder, const uint8_t* data, int32_t size) {
  return SetBlock(encoder, data, size, &Encoder::SetIPTCData);
}

QUORError QUOREncoderSetEXIF_1_Data(Encoder* encoder, const uint8_t* data, int32_t size) {
  return SetBlock(encoder, data, size, &Encoder::SetEXIF_1_Data);
}

QUORError QUOREncoderSetEXIF_3_Data(Encoder* encoder, const uint8_t* data, int32_t size) {
  return SetBlock(encoder, data, size, &Encoder::SetEXIF_3_Data);
}

// The format says which format the key belongs to; it isn't compared with the format of the
// encoder here.
QUORError QUOREncoderSetMetaDataIntegerValue(Encoder* encoder, QUORFormatType format, uint32_t key,
                                             uint32_t value) {
  return Guard(Required(encoder), [&] { encoder->SetMetaDataIntegerValue(format, key, value); });
}

// The size is unsigned, so it can't be negative in IsValidBlock, and 0 with null data is accepted.
QUORError QUOREncoderSetMetaDataBlob(Encoder* encoder, QUORFormatType format, uint32_t key,
                                     const uint8_t* data, uint32_t size) {
  return Guard(Required(encoder) && IsValidBlock(data, size), [&] {
    encoder->SetMetaDataBlob(format, key, {data, size});
  });
}

// The order of the checks decides the error. A null encoder or size 0 is an invalid argument, then
// a format other than PNG is not supported, and only then do a null name or null data count as
// invalid. A JPEG encoder with a null name therefore answers eQUORErrorNotSupported.
QUORError QUORWritePrivateChunk(Encoder* encoder, const char* name, uint8_t prefixSize,
                                uint32_t level, uint32_t size, const uint8_t* data) {
  return Guard(Required(encoder) && size != 0, [&] {
    Encoder& png = OneOf({eQUORFormatPNG}, encoder);
    Require(Required(name, data), eQUORErrorInvalidArgument);
    png.WritePrivateChunk({name, prefixSize, level, {data, size}});
  });
}

// Every one of the count pointers is looked at, so the array must really have that many entries. A
// count of 0 passes if the array itself isn't null.
QUORError QUOREncoderWritePixelPartBuffers(Encoder* encoder, const void** buffers, uint32_t count) {
  return Guard(Required(encoder) && RequiredEach(buffers, count), [&] {
    encoder->WritePixelPartBuffers({buffers, count});
  });
}

QUORError QUOREncoderEncodeNextImage(Encoder* encoder) {
  return Guard(Required(encoder), [&] { encoder->EncodeNextImage(); });
}

QUORError QUOREncoderWriteHeader(Encoder* encoder) {
  return Guard(Required(encoder), [&] {
    OneOf({eQUORFormatPNG, eQUORFormatJPEG}, encoder).WriteHeader();
  });
}

// The format is tested before the row arguments are handed over, so another format answers
// eQUORErrorNotSupported whatever they hold.
QUORError QUOREncoderEncodeNRows(Encoder* encoder, const void** buffers, uint32_t count,
                                 uint32_t first, uint32_t second) {
  return Guard(Required(encoder), [&] {
    OneOf({eQUORFormatPNG, eQUORFormatJPEG}, encoder).EncodeNRows({buffers, count}, first, second);
  });
}

// A format that is missing from this list gets eQUORErrorNotSupported, so a new encoder with a
// finishing step has to be added here.
QUORError QUOREncoderFinishEncoding(Encoder* encoder) {
  return Guard(Required(encoder), [&] {
    OneOf({eQUORFormatPNG, eQUORFormatJPEG, eQUORFormatWEBP, eQUORFormatTIFF, eQUORFormatGIF},
          encoder)
        .FinishEncoding();
  });
}
