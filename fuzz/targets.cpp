/*
 * Binds each fuzz target's name to the function that runs an input and the one that makes its
 * seeds. The fuzzer's entry points pick a target by name, write its seeds on request, and call its
 * repair, if any, after the payload is mutated.
 */
#include "targets.h"

#include <zlib.h>

#include "base/byte_order.h"
#include "seeds.h"

namespace QUOR::Fuzz {
namespace {

// A chunk is its length, its name, its data, and the checksum of the last two.
void RepairPngChecksums(std::span<uint8_t> file) {
  constexpr size_t kSignatureBytes = 8;
  constexpr size_t kFieldBytes = 4;
  // With a length of 13 in the first chunk, the name is at 12, the checksum at 29 and the next
  // chunk at 33.
  for (size_t chunk = kSignatureBytes; chunk + kFieldBytes <= file.size();) {
    const size_t name = chunk + kFieldBytes;
    const size_t checksum = name + kFieldBytes + Impl::LoadBE<uint32_t>(&file[chunk]);
    chunk = checksum + kFieldBytes;
    // The length comes from mutated data and may point past the end, so this check must precede
    // the access to the checksum.
    if (chunk > file.size()) return;
    Impl::StoreBE<uint32_t>(&file[checksum], crc32_z(0, &file[name], checksum - name));
  }
}

Target Decoding(const std::string& name, QUORFormatCode format) {
  // Captures by value, because the functions outlive the parameters.
  return {"decode_" + name, [=](ByteSpan input) { DecodeFormat(format, input); },
          [=] { return FileSeeds(format, name); },
          format == eQUORFormatPNG ? RepairPngChecksums : nullptr};
}

Target Encoding(const std::string& name, const std::vector<QUORFormatCode>& formats) {
  return {"encode_" + name, [=](ByteSpan input) { EncodeFormats(formats, input); }, MaterialSeeds};
}

}  // namespace

const std::vector<Target>& AllTargets() {
  // Built once and kept: the fuzzer's entry points hold a pointer to an element.
  static const std::vector<Target> targets = {
      Decoding("jpeg", eQUORFormatJPEG),
      Decoding("png", eQUORFormatPNG),
      Decoding("gif", eQUORFormatGIF),
      Decoding("bmp", eQUORFormatBMP),
      Decoding("ico", eQUORFormatICON),
      Decoding("icns", eQUORFormatICNS),
      Decoding("lmc", eQUORFormatLMC),
      Decoding("tiff", eQUORFormatTIFF),
      Decoding("webp", eQUORFormatWEBP),
      Decoding("avif", eQUORFormatAVIF),
      Decoding("heif", eQUORFormatHEIF),
      {"engine_decode", DecodeWithEngine, EngineSeeds},
      {"engine_encode", EncodeWithEngine, MaterialSeeds},
      // Grouped so that a slow codec does not take the time of the quick ones.
      Encoding("own", {eQUORFormatJPEG, eQUORFormatGIF, eQUORFormatBMP, eQUORFormatICON,
                       eQUORFormatPDF, eQUORFormatRAW}),
      Encoding("tiff", {eQUORFormatTIFF}),
      Encoding("codecs", {eQUORFormatPNG, eQUORFormatWEBP, eQUORFormatJXR}),
      Encoding("avif", {eQUORFormatAVIF})};
  return targets;
}

}  // namespace QUOR::Fuzz
