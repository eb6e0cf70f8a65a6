#include "formats/tiff/client_io.h"

#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

namespace QUOR::Impl::Tiff {
namespace {

static_assert(SEEK_SET == eQUORSeekFromStart && SEEK_CUR == eQUORSeekFromCurrent &&
              SEEK_END == eQUORSeekFromEnd);

constexpr toff_t kSeekFailed = ~toff_t{0};
constexpr int kReadOnlyMode = 0;  // O_RDONLY.

// A libtiff built without JPEG must still accept the directories of the data that we code. Where it
// has the codec, ours would take its place for the host as well.
void EnsureJpegSchemeIsKnown() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (TIFFIsCODECConfigured(COMPRESSION_JPEG)) return;
    TIFFRegisterCODEC(COMPRESSION_JPEG, "JPEG", [](TIFF*, int) { return 1; });
  });
}

// Answering 1 keeps a message from the process-wide handlers.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(const char* mode, thandle_t self, TIFFReadWriteProc read, TIFFReadWriteProc write,
           TIFFSeekProc seek, TIFFSizeProc size, TIFFErrorHandlerExtR warn = IgnoreMessage) {
  EnsureJpegSchemeIsKnown();
  const Owned<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
  Require(options != nullptr, eQUORErrorInsufficientMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), IgnoreMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warn, self);

  const auto leaveOpen = [](thandle_t) { return 0; };
  TIFF* tiff = TIFFClientOpenExt("dummy", mode, self, read, write, seek, leaveOpen, size, nullptr,
                                 nullptr, options.get());
  Require(tiff != nullptr, eQUORErrorInsufficientMemory);
  return tiff;
}

}  // namespace

InputFile::InputFile(InputStream& stream) : stream_(stream) {
  const auto refuseWrite = [](thandle_t, void*, tmsize_t) { return tmsize_t{0}; };
  // libtiff gives up at once when the host fails it, and the host's failure is the cause.
  const QUORError opening = CatchError([&] {
    tiff_.reset(Open("r", this, StreamRead, refuseWrite, StreamSeek, StreamSize, NoteWarning));
  });
  CheckHost();
  ThrowIfError(opening);
}

// The fax codecs only warn where their data ends before the rows do, and make the rest white.
int InputFile::NoteWarning(TIFF*, void* self, const char*, const char* format, va_list) {
  if (std::string_view(format).starts_with("Premature EOF")) {
    static_cast<InputFile*>(self)->dataEnded_ = true;
  }
  return 1;
}

template <class Operation>
void InputFile::Attempt(Operation operation) {
  const QUORError code = CatchError(operation);
  if (hostFailure_ == eQUORErrorNone) hostFailure_ = code;
}

// A read that fails looks like the end of the data, and only the length tells the two apart.
tmsize_t InputFile::StreamRead(thandle_t self, void* buffer, tmsize_t count) {
  InputFile& file = *static_cast<InputFile*>(self);
  InputStream& stream = file.stream_;
  tmsize_t got = 0;
  file.Attempt([&] {
    got = static_cast<tmsize_t>(stream.Read(buffer, count));
    if (got == count || !stream.HasGetPosition()) return;
    Require(stream.Tell() >= StreamSize(self), eQUORErrorReadFailed);
  });
  return got;
}

// When reading, libtiff looks at the answer of absolute seeks only.
toff_t InputFile::StreamSeek(thandle_t self, toff_t offset, int origin) {
  InputFile& file = *static_cast<InputFile*>(self);
  bool moved = false;
  file.Attempt([&] {
    moved = file.stream_.Seek(static_cast<int64_t>(offset), static_cast<QUORSeekOrigin>(origin));
    Require(moved || offset >= StreamSize(self), eQUORErrorReadFailed);
  });
  return moved ? offset : kSeekFailed;
}

// libtiff holds the lengths that a file claims against this, and copes with 0 for "unknown".
toff_t InputFile::StreamSize(thandle_t self) {
  InputFile& file = *static_cast<InputFile*>(self);
  if (!file.size_ && file.stream_.HasGetPosition()) {
    file.Attempt([&] {
      const uint64_t position = file.stream_.Tell();
      if (file.stream_.Seek(0, eQUORSeekFromEnd)) file.size_ = file.stream_.Tell();
      Require(file.stream_.SeekTo(position) || position > file.size_, eQUORErrorReadFailed);
    });
  }
  return file.size_.value_or(0);
}

ByteView InputFile::Blob(uint32_t tag) const {
  uint32_t count = 0;
  const uint8_t* bytes = nullptr;
  if (!TIFFGetField(Handle(), tag, &count, &bytes) || bytes == nullptr) return {};
  return {bytes, count};
}

std::span<const uint16_t> InputFile::ExtraSamples() const {
  uint16_t count = 0;
  const uint16_t* kinds = nullptr;
  TIFFGetFieldDefaulted(Handle(), TIFFTAG_EXTRASAMPLES, &count, &kinds);
  return {kinds, count};
}

// libtiff's own raw reads would need a buffer of the claimed size before the first byte has come.
std::span<uint8_t> InputFile::ReadRawStrile(uint32_t index, Bytes& storage) {
  const uint64_t count = TIFFGetStrileByteCount(Handle(), index);
  Require(count <= INT32_MAX, eQUORErrorFailed);
  Require(count != 0 && stream_.SeekTo(TIFFGetStrileOffset(Handle(), index)), eQUORErrorEndOfData);
  if (count <= storage.size()) {
    stream_.ReadExact(storage.data(), count, eQUORErrorEndOfData);
  } else {
    storage = stream_.ReadUpTo(count);
    Require(storage.size() == count, eQUORErrorEndOfData);
  }
  return {storage.data(), count};
}

bool InputFile::SharesData(uint64_t index) const {
  const auto at = static_cast<uint32_t>(index);
  return index != 0 && at == index &&
         TIFFGetStrileOffset(Handle(), at) == TIFFGetStrileOffset(Handle(), at - 1) &&
         TIFFGetStrileByteCount(Handle(), at) == TIFFGetStrileByteCount(Handle(), at - 1);
}

bool InputFile::NextDirectory() {
  if (!hasDirectory_ || TIFFLastDirectory(Handle())) return false;
  const uint64_t current = TIFFCurrentDirOffset(Handle());
  hostFailure_ = eQUORErrorNone;
  if (TIFFReadDirectory(Handle()) && hostFailure_ == eQUORErrorNone) return true;

  // By the time libtiff gives up on a directory it has dropped the one before.
  const QUORError onTheWayThere = std::exchange(hostFailure_, eQUORErrorNone);
  hasDirectory_ = TIFFSetSubDirectory(Handle(), current) && hostFailure_ == eQUORErrorNone;
  ThrowIfError(onTheWayThere);
  CheckHost();
  return false;
}

OutputFile::OutputFile(InputOutputStream& stream) : stream_(stream) {
  const QUORError opening = CatchError(
      [&] { tiff_.reset(Open("w", this, StreamRead, StreamWrite, StreamSeek, StreamSize)); });
  ThrowIfError(hostFailure_);
  ThrowIfError(opening);
}

OutputFile::~OutputFile() {
  // libtiff crashes if it writes out a directory that it has only half read or half written.
  if (failed_) TIFFSetMode(Handle(), kReadOnlyMode);
  tiff_.reset();
  CatchError([&] { stream_.Flush(); });
}

void OutputFile::Check(bool succeeded) {
  if (!succeeded) failed_ = true;
  ThrowIfError(hostFailure_);
  Require(!failed_, eQUORErrorWriteFailed);
}

template <class Result, class Operation>
Result OutputFile::Attempt(thandle_t self, Result failure, Operation operation) {
  OutputFile& file = *static_cast<OutputFile*>(self);
  Result result = failure;
  const QUORError code = CatchError([&] { result = static_cast<Result>(operation(file.stream_)); });
  if (code != eQUORErrorNone) file.failed_ = true;
  if (file.hostFailure_ == eQUORErrorNone) file.hostFailure_ = code;
  return result;
}

tmsize_t OutputFile::StreamRead(thandle_t self, void* buffer, tmsize_t count) {
  return Attempt(self, tmsize_t{0},
                 [&](InputOutputStream& stream) { return stream.Read(buffer, count); });
}

tmsize_t OutputFile::StreamWrite(thandle_t self, void* data, tmsize_t count) {
  return Attempt(self, tmsize_t{0}, [&](InputOutputStream& stream) {
    stream.Write(data, count);
    return count;
  });
}

toff_t OutputFile::StreamSeek(thandle_t self, toff_t offset, int origin) {
  return Attempt(self, kSeekFailed, [&](InputOutputStream& stream) {
    stream.Seek(static_cast<int64_t>(offset), static_cast<QUORSeekOrigin>(origin));
    return stream.Tell();
  });
}

toff_t OutputFile::StreamSize(thandle_t self) {
  return Attempt(self, toff_t{0}, [](InputOutputStream& stream) {
    const uint64_t position = stream.Tell();
    stream.Seek(0, eQUORSeekFromEnd);
    const uint64_t size = stream.Tell();
    stream.Seek(static_cast<int64_t>(position), eQUORSeekFromStart);
    return size;
  });
}

void OutputFile::SetTileSize(QUORDimension size) {
  SetField(TIFFTAG_TILEWIDTH, size.width);
  SetField(TIFFTAG_TILELENGTH, size.height);
}

void OutputFile::SetBlob(uint32_t tag, ByteView bytes) {
  SetField(tag, static_cast<uint32_t>(bytes.size()), bytes.data());
}

void OutputFile::SetJpegTables(ByteView tables) {
  if (TIFFFindField(Handle(), TIFFTAG_JPEGTABLES, TIFF_ANY) == nullptr) {
    static char name[] = "JPEGTables";
    static const TIFFFieldInfo field = {.field_tag = TIFFTAG_JPEGTABLES,
                                        .field_readcount = TIFF_VARIABLE2,
                                        .field_writecount = TIFF_VARIABLE2,
                                        .field_type = TIFF_UNDEFINED,
                                        .field_bit = FIELD_CUSTOM,
                                        .field_oktochange = false,
                                        .field_passcount = true,
                                        .field_name = name};
    Check(TIFFMergeFieldInfo(Handle(), &field, 1) == 0);
  }
  SetBlob(TIFFTAG_JPEGTABLES, tables);
}

void OutputFile::WriteRawTile(uint32_t index, ByteView bytes) {
  Check(TIFFWriteRawTile(Handle(), index, const_cast<uint8_t*>(bytes.data()),
                         static_cast<tmsize_t>(bytes.size())) >= 0);
}

void OutputFile::WriteDirectory() {
  Check(TIFFWriteDirectory(Handle()));
  ++directoryCount_;
}

// A directory that has been read back keeps its link to the next, so the order of pages stays.
void OutputFile::RewriteDirectories(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Check(TIFFSetDirectory(Handle(), i));
    Check(TIFFRewriteDirectory(Handle()));
  }
}

void OutputFile::Finish() {
  Check(TIFFFlush(Handle()) == 1);
  stream_.Flush();
}

}  // namespace QUOR::Impl::Tiff
