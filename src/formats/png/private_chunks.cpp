#include "formats/png/private_chunks.h"

#include "base/byte_reader.h"
#include "base/zlib_stream.h"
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

// Critical names are for what every reader must know, public ones for what the PNG standard
// defines, and a set reserved bit makes a chunk unknown to all: a private chunk is lowercase in its
// first two letters and uppercase in the third.
bool IsPrivateChunkName(const char* name) {
  const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  return IsChunkName(name) && isLower(name[0]) && isLower(name[1]) && !isLower(name[2]);
}

}  // namespace

PackedChunk PackPrivateChunk(const PrivateChunk& chunk) {
  Require(IsPrivateChunkName(chunk.name), eQUORErrorInvalidArgument);
  ByteReader in(chunk.data, eQUORErrorInvalidArgument);
  const ByteView prefix = in.Take(chunk.prefixSize);
  Bytes body;
  Deflater(static_cast<int>(chunk.level), eQUORErrorInvalidArgument).Compress(in.Rest(), body);
  const size_t length = 1 + prefix.size() + body.size();
  Require(length <= kMaxChunkLength, eQUORErrorInvalidArgument);

  PackedChunk packed = {.data = Bytes(length)};
  std::copy_n(chunk.name, kChunkNameSize, packed.name.begin());
  packed.data[0] = chunk.prefixSize;
  std::ranges::copy(body, std::ranges::copy(prefix, packed.data.begin() + 1).out);
  return packed;
}

// One body on its way from the stream to the host.
class PrivateChunkReader::BodyReader : public QUORBase {
 public:
  explicit BodyReader(const Entry& entry)
      : isEmpty_(entry.bodySize == 0), position_(entry.bodyPosition), unread_(entry.bodySize) {}

  bool HasEnded() const { return ended_; }

  uint32_t Read(InputStream& stream, std::span<uint8_t> buffer) {
    ended_ = isEmpty_;
    std::span<uint8_t> room = buffer;
    // This goes on when the buffer is full, so that a body which fills it exactly is seen to end.
    while (!ended_) {
      ended_ = inflater_.Inflate(input_, room);
      if (ended_ || !input_.empty() || unread_ == 0) break;
      Refill(stream);
    }
    Require(ended_ || room.empty(), eQUORErrorReadFailed);
    return static_cast<uint32_t>(buffer.size() - room.size());
  }

 private:
  void Refill(InputStream& stream) {
    Require(stream.HasSeek(), eQUORErrorNoSeekCallback);
    const uint32_t count = std::min<uint32_t>(unread_, sizeof storage_);
    const uint64_t resumeAt = stream.Tell();
    const bool arrived = stream.SeekTo(position_) && stream.Read(storage_.data(), count) == count;
    Require(stream.SeekTo(resumeAt) && arrived, eQUORErrorReadFailed);
    position_ += count;
    unread_ -= count;
    input_ = {storage_.data(), count};
  }

  Inflater inflater_{eQUORErrorReadFailed};
  bool isEmpty_;  // A chunk may hold nothing but its prefix.
  uint64_t position_;
  uint32_t unread_;
  bool ended_ = false;
  std::array<uint8_t, 64 * 1024> storage_;
  ByteView input_;  // What is left of the storage's bytes.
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

uint32_t PrivateChunkReader::RecordPrivateChunk(const ChunkHeader& chunk) {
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
  std::unique_ptr<BodyReader> body = std::move(body_);
  if (body == nullptr) body = std::make_unique<BodyReader>(entries_[index]);
  if (body->HasEnded()) return std::nullopt;
  const uint32_t size = body->Read(stream_, buffer);
  body_ = std::move(body);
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
