#include "formats/png/libpng_widener.h"

#include <png.h>

#include <cstring>

#include "formats/png/chunk_header.h"

namespace QUOR::Impl {
namespace {

// A stored block of deflate holds at most this many bytes, behind a header of five: the block's
// type on a byte of its own, then its length and the length's complement, least significant first.
constexpr size_t kMostStoredBytes = 65535;
constexpr size_t kStoredHeaderBytes = 5;
constexpr size_t kCrcBytes = 4;
// A zlib stream with a window of 32 KB and no dictionary, the header's check bits set.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};

void AppendWord(Bytes& bytes, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(word >> shift & 0xFF);
}

void AppendStoredHeader(Bytes& bytes, size_t size) {
  const auto length = static_cast<uint16_t>(size);
  const auto complement = static_cast<uint16_t>(~length);
  bytes.insert(bytes.end(),
               {0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                static_cast<uint8_t>(complement), static_cast<uint8_t>(complement >> 8)});
}

}  // namespace

LibpngWidener::LibpngWidener(Bytes fileStart, size_t rowBytes,
                             const std::function<void(png_structp, png_infop)>& configure)
    : fileStart_(std::move(fileStart)) {
  // The first chunk of image data holds no more than the zlib header.
  AppendWord(fileStart_, sizeof(kZlibHeader));
  fileStart_.insert(fileStart_.end(), {'I', 'D', 'A', 'T'});
  fileStart_.insert(fileStart_.end(), std::begin(kZlibHeader), std::end(kZlibHeader));

  // Then a chunk a row, its filter byte and pixels cut into stored blocks.
  const size_t payload = 1 + rowBytes;
  const size_t blocks = CeilDivide(payload, kMostStoredBytes);
  const size_t chunkBytes = payload + blocks * kStoredHeaderBytes;
  Require(chunkBytes <= PNG_UINT_31_MAX, eQUORErrorNotSupported);
  framing_.resize(kCrcBytes);  // The chunk before's, which libpng does not check.
  AppendWord(framing_, static_cast<uint32_t>(chunkBytes));
  framing_.insert(framing_.end(), {'I', 'D', 'A', 'T'});
  for (size_t block = 0, inPayload = 0; block < blocks; ++block) {
    const size_t size = std::min(kMostStoredBytes, payload - inPayload);
    const size_t start = framing_.size();
    AppendStoredHeader(framing_, size);
    if (block == 0) framing_.push_back(PNG_FILTER_VALUE_NONE);
    const size_t framed = framing_.size() - start;
    pieces_.push_back({.ofRow = false, .at = start, .size = framed});
    // The row's bytes stand one behind the payload's, which begins with the filter byte.
    const size_t inRow = inPayload + (block == 0) - 1;
    pieces_.push_back({.ofRow = true, .at = inRow, .size = size - (block == 0)});
    inPayload += size;
  }
  // The framing of the first block also holds the checksum and the chunk's header.
  pieces_.front().size += pieces_.front().at;
  pieces_.front().at = 0;

  libpng_.Run([&](png_structp png, png_infop info) {
    png_set_read_fn(png, this, Read);
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // So that libpng asks for a row's chunk in one read.
    png_set_compression_buffer_size(png, chunkBytes);
    png_read_info(png, info);
    configure(png, info);
  });
}

void LibpngWidener::Widen(const uint8_t* stored, uint8_t* row) {
  row_ = stored;
  piece_ = 0;
  inPiece_ = 0;
  libpng_.Run([&](png_structp png, png_infop) { png_read_row(png, row, nullptr); });
}

void LibpngWidener::Read(png_structp png, uint8_t* data, size_t size) {
  auto& self = *static_cast<LibpngWidener*>(png_get_io_ptr(png));
  self.libpng_.Callback([&] { self.Serve(data, size); });
}

void LibpngWidener::Serve(uint8_t* data, size_t size) {
  const size_t fromStart = std::min(size, fileStart_.size() - startServed_);
  std::memcpy(data, fileStart_.data() + startServed_, fromStart);
  startServed_ += fromStart;
  data += fromStart;
  size -= fromStart;
  while (size > 0) {
    // libpng never asks beyond the row's chunk before the next row is widened.
    Require(piece_ < pieces_.size() && row_ != nullptr, eQUORErrorFailed);
    const Piece& piece = pieces_[piece_];
    const size_t taken = std::min(size, piece.size - inPiece_);
    const uint8_t* from = piece.ofRow ? row_ : framing_.data();
    std::memcpy(data, from + piece.at + inPiece_, taken);
    data += taken;
    size -= taken;
    inPiece_ += taken;
    if (inPiece_ == piece.size) {
      ++piece_;
      inPiece_ = 0;
    }
  }
}

}  // namespace QUOR::Impl
