#include "formats/png/private_chunks.h"

#include <zlib.h>

#include "base/byte_reader.h"
#include "quor/png.h"

namespace QUOR::Impl {
namespace {

constexpr size_t kMaxEntries = 1000;
constexpr size_t kListedNameSize = kChunkNameSize + 1;
constexpr uint32_t kDefaultPortionSize = 4 << 20;

ByteView ListedNames(const DecodeOptions& options) {
  if (options.privateChunkNames == nullptr) return {};
  const auto count = static_cast<uint8_t>(
      options.GetIntValue(eQUORFormatPNG, eQUORPngOptionChunkNameCount).value_or(0));
  return {static_cast<const uint8_t*>(options.privateChunkNames), count * kListedNameSize};
}

}  // namespace

PackedChunk PackPrivateChunk(const PrivateChunk& chunk) {
  Require(IsChunkName(chunk.name), eQUORErrorInvalidArgument);
  ByteReader in(chunk.data, eQUORErrorInvalidArgument);
  const ByteView prefix = in.Take(chunk.prefixSize);
  const ByteView body = in.Rest();

  PackedChunk packed;
  std::copy_n(chunk.name, kChunkNameSize, packed.name.begin());
  const size_t bodyStart = 1 + prefix.size();
  uLongf bodySize = compressBound(body.size());
  packed.data.resize(bodyStart + bodySize);
  packed.data[0] = chunk.prefixSize;
  std::ranges::copy(prefix, &packed.data[1]);

  const int status = compress2(&packed.data[bodyStart], &bodySize, body.data(), body.size(),
                               static_cast<int>(chunk.level));
  Require(status != Z_MEM_ERROR, eQUORErrorInsufficientMemory);
  Require(status == Z_OK && bodyStart + bodySize <= kMaxChunkLength, eQUORErrorInvalidArgument);
  packed.data.resize(bodyStart + bodySize);
  packed.data.shrink_to_fit();
  return packed;
}

// One body on its way from the stream to the host.
class PrivateChunkReader::Inflater : public QUORBase {
 public:
  explicit Inflater(const Entry& entry) : position_(entry.bodyPosition), unread_(entry.bodySize) {
    Require(inflateInit(&zlib_) == Z_OK, eQUORErrorFailed);
  }
  Inflater(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&zlib_); }

  bool HasEnded() const { return ended_; }

  uint32_t Inflate(InputStream& stream, std::span<uint8_t> buffer) {
    zlib_.next_out = buffer.data();
    zlib_.avail_out = static_cast<uInt>(buffer.size());
    // A chunk may hold nothing but its prefix.
    int status = zlib_.total_in == 0 && unread_ == 0 ? Z_STREAM_END : Z_OK;
    // This goes on when the buffer is full, so that a body which fills it exactly is seen to end.
    while (status == Z_OK) {
      if (zlib_.avail_in == 0 && unread_ > 0) Refill(stream);
      status = inflate(&zlib_, Z_SYNC_FLUSH);
    }
    ended_ = status == Z_STREAM_END;
    Require(status != Z_MEM_ERROR, eQUORErrorInsufficientMemory);
    Require(ended_ || (status == Z_BUF_ERROR && zlib_.avail_out == 0), eQUORErrorReadFailed);
    return static_cast<uint32_t>(buffer.size() - zlib_.avail_out);
  }

 private:
  void Refill(InputStream& stream) {
    Require(stream.HasSeek(), eQUORErrorNoSeekCallback);
    const uint32_t count = std::min<uint32_t>(unread_, sizeof input_);
    const uint64_t resumeAt = stream.Tell();
    const bool arrived = stream.SeekTo(position_) && stream.Read(input_.data(), count) == count;
    Require(stream.SeekTo(resumeAt) && arrived, eQUORErrorReadFailed);
    position_ += count;
    unread_ -= count;
    zlib_.next_in = input_.data();
    zlib_.avail_in = count;
  }

  z_stream zlib_{};
  uint64_t position_;
  uint32_t unread_;
  bool ended_ = false;
  std::array<uint8_t, 64 * 1024> input_;
};

PrivateChunkReader::PrivateChunkReader(InputStream& stream, const DecodeOptions& options)
    : stream_(stream),
      names_(ListedNames(options)),
      portionSize_(options.GetIntValue(eQUORFormatPNG, eQUORPngOptionPortionSize)
                       .value_or(kDefaultPortionSize)) {}

PrivateChunkReader::~PrivateChunkReader() = default;

bool PrivateChunkReader::IsListed(const ChunkHeader& chunk) const {
  for (size_t offset = 0; offset < names_.size(); offset += kListedNameSize) {
    if (StartsWith(names_.subspan(offset), chunk.Name())) return true;
  }
  return false;
}

void PrivateChunkReader::RequireRoom() const {
  Require(entries_.size() < kMaxEntries, eQUORErrorReadFailed);
}

uint32_t PrivateChunkReader::Record(const ChunkHeader& chunk) {
  RequireRoom();
  Require(chunk.Length() > 0, eQUORErrorReadFailed);
  const uint8_t prefixSize = stream_.ReadArray<1>(eQUORErrorFailed)[0];
  Require(prefixSize < chunk.Length(), eQUORErrorReadFailed);

  Entry entry = {.prefix = Bytes(prefixSize), .bodySize = chunk.Length() - 1 - prefixSize};
  std::ranges::copy(chunk.Name(), entry.name.begin());
  stream_.ReadExact(entry.prefix.data(), prefixSize, eQUORErrorFailed);
  entry.bodyPosition = stream_.Tell();
  return entries_.emplace_back(std::move(entry)).bodySize;
}

std::optional<uint32_t> PrivateChunkReader::InflateInto(uint32_t index, std::span<uint8_t> buffer) {
  // It is put back only after a portion, so that a failure ends the sequence too.
  std::unique_ptr<Inflater> inflater = std::move(inflater_);
  if (inflater == nullptr) inflater = std::make_unique<Inflater>(entries_[index]);
  if (inflater->HasEnded()) return std::nullopt;
  const uint32_t size = inflater->Inflate(stream_, buffer);
  inflater_ = std::move(inflater);
  return size;
}

std::optional<ByteView> PrivateChunkReader::InflateForHost(uint32_t index) {
  Require(portionSize_ > 0, eQUORErrorInvalidArgument);
  Buffer<uint8_t> portion(portionSize_);
  const std::optional<uint32_t> size = InflateInto(index, portion);
  if (!size) return std::nullopt;
  return ByteView(portion.Release(), *size);
}

}  // namespace QUOR::Impl
