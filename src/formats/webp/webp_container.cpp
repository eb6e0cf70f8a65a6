#include "formats/webp/webp_container.h"

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

constexpr size_t kChunkHeaderSize = 8;  // A name, then the size of what follows.
constexpr size_t kNameSize = 4;
// "RIFF" and the size of the rest, "WEBP", and the header of the one chunk that a file needs at
// least. Whether that chunk makes sense is libwebp's to judge: a lossless image of one colour
// takes only 28 bytes.
constexpr size_t kSmallestFile = kChunkHeaderSize + kNameSize + kChunkHeaderSize;

Bytes ReadWholeFile(InputStream& stream) {
  stream.SeekTo(0);
  const auto head = stream.ReadArray<kSmallestFile>(eQUORErrorEndOfData);
  const uint64_t size = kChunkHeaderSize + LoadLE<uint32_t>(&head[kNameSize]);
  Require(size >= kSmallestFile, eQUORErrorEndOfData);

  stream.SeekTo(0);
  Bytes file = stream.ReadUpTo(size);
  Require(file.size() == size, eQUORErrorEndOfData);
  return file;
}

}  // namespace

WebPContainer::WebPContainer(InputStream& stream) : file_(ReadWholeFile(stream)) {
  const WebPData data = {file_.data(), file_.size()};
  demuxer_.reset(WebPDemux(&data));
  Require(demuxer_ != nullptr, eQUORErrorFailed);
}

QUORWebPBitstream WebPContainer::Bitstream() const {
  WebPBitstreamFeatures features;
  const bool known = WebPGetFeatures(file_.data(), file_.size(), &features) == VP8_STATUS_OK;
  return known ? static_cast<QUORWebPBitstream>(features.format) : eQUORWebPBitstreamMixed;
}

ByteView WebPContainer::Chunk(const char* name) const {
  WebPChunkIterator iterator;
  const Owned<WebPChunkIterator, WebPDemuxReleaseChunkIterator> found(&iterator);
  if (!WebPDemuxGetChunk(demuxer_.get(), name, 1, found.get())) return {};
  return {found->chunk.bytes, found->chunk.size};
}

WebPFrame WebPContainer::Frame(uint32_t index) const {
  WebPIterator iterator;
  const Owned<WebPIterator, WebPDemuxReleaseIterator> frame(&iterator);
  Require(WebPDemuxGetFrame(demuxer_.get(), static_cast<int>(index + 1), frame.get()),
          eQUORErrorFailed);
  // The demuxer has held the area against the canvas.
  return {.area = {QUORPoint(frame->x_offset, frame->y_offset),
                   QUORDimension(frame->width, frame->height)},
          .bitstream = {frame->fragment.bytes, frame->fragment.size},
          .duration = frame->duration,
          .hasAlpha = frame->has_alpha != 0,
          .blends = frame->blend_method == WEBP_MUX_BLEND,
          .disposes = frame->dispose_method == WEBP_MUX_DISPOSE_BACKGROUND};
}

}  // namespace QUOR::Impl
