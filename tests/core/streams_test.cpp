/*
 * Checks the input, output and combined streams against a host in memory that counts its calls and
 * can be told to fail or to run out of room. The tests pin down when a cache spares the host a
 * call, which error each missing or failing callback leads to, and what becomes of the position
 * afterwards. A random run compares the combined stream with a plain vector, and the last test
 * reads the brands of a file type box through a stream.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/decoder_factory.h"
#include "core/input_stream.h"
#include "core/output_stream.h"
#include "support/image.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using namespace Impl;

struct CachedInput : InputStream {
  explicit CachedInput(MemoryStream& host)
      : InputStream(&host, MemoryStream::InputCallbacks(), kCacheSize) {}
};

TEST(InputStream, CallsTheHostOnlyWhenTheCacheCannotServe) {
  const ByteVector file = NoiseImage({300, 100}, 1).bytes;
  MemoryStream host(file);
  CachedInput stream(host);
  ByteVector bytes(10000);

  // The first small read fills the cache with one call to the host, and the skip then moves within
  // the held bytes, to 3 + 10 = 13.
  stream.ReadExact(bytes.data(), 3);
  stream.Skip(10);
  EXPECT_EQ(stream.Tell(), 13u);
  EXPECT_EQ(std::pair(host.reads.count, host.seeks.count), std::pair(size_t{1}, size_t{0}));

  // A step back among the bytes still held is served from them.
  stream.Seek(-5, eQUORSeekFromCurrent);
  stream.ReadExact(bytes.data(), 100);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100, file.begin() + 8));
  EXPECT_EQ(host.seeks.count, 0u);

  // The host ends at exactly 9000 + 10000, so nothing was read ahead for the cache.
  stream.SeekTo(9000);
  stream.ReadExact(bytes.data(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + 9000));
  EXPECT_EQ(host.position, 19000u) << "a large read goes around the cache";
}

TEST(InputStream, ServesSeeksAmongTheHeldBytesWithoutTheHostsSeek) {
  const ByteVector file = NoiseImage({300, 100}, 1).bytes;
  for (const uint64_t cacheSize : {InputStream::kCacheSize, uint64_t{0}}) {
    MemoryStream host(file);
    auto callbacks = MemoryStream::InputCallbacks();
    callbacks.seek = nullptr;
    InputStream stream(&host, callbacks, cacheSize);
    ByteVector bytes(100);
    stream.ReadExact(bytes.data(), 16);
    const QUORError back = CatchError([&] { stream.SeekTo(0); });
    // Forward is read on, from the start or from here.
    stream.SeekTo(8100);
    stream.Skip(50);
    stream.ReadExact(bytes.data(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + 8150)) << cacheSize;
    // The held bytes have moved on by now, so going back fails with either cache size. The earlier
    // step back to 0 failed only without a cache, and that failure left the position usable for
    // reading forward.
    EXPECT_EQ(CatchError([&] { stream.SeekTo(100); }), eQUORErrorNoSeekCallback) << cacheSize;
    EXPECT_EQ(CatchError([&] { stream.Seek(0, eQUORSeekFromEnd); }), eQUORErrorNoSeekCallback);
    EXPECT_EQ(back, cacheSize == 0 ? eQUORErrorNoSeekCallback : eQUORErrorNone) << cacheSize;
  }
}

TEST(InputStream, FailsToReadFromAnUnknownPosition) {
  const ByteVector file(100);
  MemoryStream host(file);
  host.seeks.failAt = 0;
  CachedInput stream(host);
  uint8_t byte;
  EXPECT_EQ(CatchError([&] { stream.SeekTo(50); }), eQUORErrorReadFailed);
  // After a failed seek nobody knows where the host stands, so relative moves and reads are
  // refused until an absolute seek succeeds.
  EXPECT_EQ(CatchError([&] { stream.Skip(1); }), eQUORErrorReadFailed);
  EXPECT_EQ(CatchError([&] { stream.Read(&byte, 1); }), eQUORErrorReadFailed);
  EXPECT_TRUE(stream.SeekTo(50));
  EXPECT_EQ(stream.Read(&byte, 1), 1u);
  // The next call to the host will fail. Only 49 bytes are left after position 51, so a request
  // for 100 cannot be met from the cache and has to make that call.
  host.reads.failAt = host.reads.count;
  ByteVector bytes(100);
  EXPECT_EQ(CatchError([&] { stream.ReadExact(bytes.data(), bytes.size()); }),
            eQUORErrorReadFailed);
}

TEST(InputStream, DoesNotTakeAClaimedLengthAtItsWord) {
  const ByteVector file(200000, 7);
  MemoryStream host(file);
  CachedInput stream(host);
  const AllocationWatch watch;
  // The buffer must grow with the bytes that arrive, not with the length asked for. The bound
  // leaves some room for copies made while growing.
  EXPECT_EQ(stream.ReadUpTo(UINT64_MAX).size(), file.size());
  EXPECT_LT(watch.PeakBytes(), 3 * file.size());
}

TEST(Streams, ReportMissingCallbacks) {
  int context = 0;
  uint8_t byte = 0;
  InputStream input(&context, {}, InputStream::kCacheSize);
  EXPECT_EQ(CatchError([&] { input.ReadExact(&byte, 1); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CatchError([&] { input.Tell(); }), eQUORErrorNoPositionCallback);
  EXPECT_EQ(CatchError([&] { OutputStream(&context, nullptr, 0).WriteByte(0); }),
            eQUORErrorWriteFailed);

  const ByteVector file(10);
  MemoryStream host(file);
  auto callbacks = MemoryStream::InputOutputCallbacks();
  callbacks.seek = nullptr;
  InputOutputStream both(&host, callbacks, 16);
  // Reading one byte also fills the cache, which puts the host ahead of the stream's position.
  // Writing at position 1 would then need a seek, while a move by 0 needs none.
  both.Read(&byte, 1);
  EXPECT_EQ(CatchError([&] { both.WriteByte(0); }), eQUORErrorNoSeekCallback);
  EXPECT_EQ(CatchError([&] { both.Seek(0, eQUORSeekFromCurrent); }), eQUORErrorNone);
  EXPECT_EQ(CatchError([&] { both.Seek(3, eQUORSeekFromStart); }), eQUORErrorNoSeekCallback);
}

TEST(OutputStream, CachesUntilTheCacheWouldBeFull) {
  MemoryStream host;
  const ByteVector data(16);
  {
    OutputStream stream(&host, MemoryStream::OutputCallbacks().write, 16);
    stream.Write(data.data(), 10);
    stream.Write(data.data(), 5);
    EXPECT_EQ(host.written.size(), 0u);
    // The cache holds 15 of 16 bytes, and one more would fill it, so the 15 go out first and this
    // byte is kept. The 16 bytes that follow push it out too: 15 + 1 + 16 = 32.
    stream.WriteByte(1);
    EXPECT_EQ(host.written.size(), 15u);
    stream.Write(data);
    EXPECT_EQ(host.written.size(), 32u);
    stream.WriteByte(1);
  }
  EXPECT_EQ(host.written.size(), 32u) << "destruction writes nothing";
}

TEST(OutputStream, PassesOnTheHostsFailures) {
  MemoryStream host;
  host.writes.failAt = 0;
  host.capacity = 3;
  OutputStream stream(&host, MemoryStream::OutputCallbacks().write, 0);
  EXPECT_EQ(CatchError([&] { stream.WriteByte(0); }), MemoryStream::kFailure);
  // The first failure keeps the host's own code. Here the host takes just 3 of the 4 bytes, lowest
  // first, and such a short write has a code of the stream's own.
  EXPECT_EQ(CatchError([&] { stream.WriteU32LE(0x04030201); }), eQUORErrorWriteFailed);
  EXPECT_EQ(host.written, (ByteVector{1, 2, 3}));
}

TEST(InputOutputStream, ActsAsAFileWhateverItsCacheSize) {
  for (const uint64_t cacheSize : {0, 1, 7, 64}) {
    MemoryStream host;
    InputOutputStream stream(&host, MemoryStream::InputOutputCallbacks(), cacheSize);
    ByteVector model;
    size_t position = 0;
    // The fixed seed repeats the same steps for each cache size, so a failure can be reproduced.
    std::mt19937 random(1);
    for (int step = 0; step < 3000; ++step) {
      ByteVector bytes(random() % 20, static_cast<uint8_t>(step));
      size_t place = random() % (model.size() + 1);
      switch (random() % 6) {
        case 0:
          stream.Write(bytes);
          // Writing inside the file overwrites without changing its length; the model grows only
          // when the write passes the end.
          model.resize(std::max(model.size(), position + bytes.size()));
          for (const uint8_t byte : bytes) model[position++] = byte;
          break;
        case 1:
          place = std::min(bytes.size(), model.size() - position);
          ASSERT_EQ(stream.Read(bytes.data(), bytes.size()), place);
          ASSERT_TRUE(std::equal(bytes.data(), bytes.data() + place, model.data() + position));
          position += place;
          break;
        case 2:
          // The subtraction is unsigned and wraps for a step back; the cast turns it into the
          // negative offset. From 5 to 3 it gives -2.
          stream.Seek(static_cast<int64_t>(place - position), eQUORSeekFromCurrent);
          position = place;
          break;
        case 3:
          stream.Seek(0, eQUORSeekFromEnd);
          position = model.size();
          break;
        case 4:
          stream.Flush();
          break;
        default:
          ASSERT_EQ(stream.Tell(), position);
      }
    }
    // Bytes may still sit in the cache, so they must be flushed before the host's copy is
    // compared.
    stream.Flush();
    EXPECT_EQ(host.written, model);
  }
}

TEST(FileTypeBox, NeedsAMajorAndACompatibleBrand) {
  using namespace std::string_view_literals;
  // The size is octal and big-endian. 030 is 24 and covers both brands, while 024 is 20 and leaves
  // miaf outside. The third case has a version other than zero, the fourth a major brand not asked
  // for, and in the fifth the box ends after its 8-byte header. 0234 is 156, more than the file
  // has, which is accepted because the brand itself is there; in the last case the brand is cut
  // off after 3 bytes.
  const std::pair<std::string_view, bool> cases[] = {
      {"\0\0\0\030ftypmif1\0\0\0\0heicmiaf"sv, true},
      {"\0\0\0\024ftypmif1\0\0\0\0heicmiaf"sv, false},  // The brand lies outside the box.
      {"\0\0\0\030ftypmif1\0\0\0\1heicmiaf"sv, false},
      {"\0\0\0\030ftypheic\0\0\0\0heicmiaf"sv, false},
      {"\0\0\0\010ftypmif1\0\0\0\0miaf"sv, false},
      {"\0\0\0\234ftypavif\0\0\0\0miaf"sv, true},
      {"\377\377\377\377ftypavif\0\0\0\0mia"sv, false}};
  for (const auto& c : cases) {
    MemoryStream host({reinterpret_cast<const uint8_t*>(c.first.data()), c.first.size()});
    CachedInput stream(host);
    EXPECT_EQ(HasFileTypeBrands(stream, {"avif", "mif1"}, "miaf"), c.second) << &c - cases;
    // Even a box that claims almost 4 GiB must not lead to more than two reads.
    EXPECT_LE(host.reads.count, 2u);
  }
}

}  // namespace
}  // namespace QUOR::Test
