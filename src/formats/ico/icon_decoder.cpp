#include "formats/ico/icon_decoder.h"

#include "base/byte_reader.h"
#include "formats/ico/icon_bitmap_decoder.h"
#include "formats/png/png_decoder.h"

namespace QUOR::Impl {

using namespace std::string_view_literals;

const DecoderFormat kIconFormat = {
    eQUORFormatICON, {{{"\0\0\1\0"sv}, {"\0\0\2\0"sv}}}, MakeDecoder<IconDecoder>};

IconDecoder::IconDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatICO) {
  options.RequireInterleaved();
  IconDirectory directory = ReadIconDirectory(stream);
  if (directory.isCursor) format_ = eQUORFormatCUR;
  entries_ = std::move(directory.entries);
  OpenEntry(entries_[0]);
}

bool IconDecoder::DecodeNextImage() {
  if (index_ + 1 == entries_.size()) return false;
  OpenEntry(entries_[++index_]);
  return true;
}

void IconDecoder::OpenEntry(const IconEntry& entry) {
  entry_.reset();
  inBands_ = false;
  stream_.SeekTo(entry.offset);
  const auto head = stream_.ReadArray<DibInfoHeader::kSize>(eQUORErrorEndOfData);
  if (StartsWith(head, kPngSignature)) {
    stream_.SeekTo(entry.offset);
    entry_ = std::make_unique<PngDecoder>(stream_, options_);
  } else {
    entry_ =
        std::make_unique<IconBitmapDecoder>(stream_, options_, entry, DibInfoHeader::Parse(head));
  }
}

Decoder& IconDecoder::Entry() {
  Require(entry_ != nullptr, eQUORErrorInvalidState);
  return *entry_;
}

bool IconDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  const bool accepted = Entry().SetNativeMaxTileBufferSize(bytes);
  inBands_ |= accepted;
  return accepted;
}

TileInfoPair IconDecoder::GetTileInfo() {
  return inBands_ ? Entry().GetTileInfo() : Decoder::GetTileInfo();
}

}  // namespace QUOR::Impl
