#pragma once

// libtiff handles over our streams. The host may use libtiff too, so each handle has silent
// handlers of its own and the process-wide ones are left alone.

#include <tiffio.h>

#include <optional>
#include <utility>

#include "base/buffer.h"
#include "base/owned.h"
#include "core/input_stream.h"
#include "core/output_stream.h"

namespace QUOR::Impl::Tiff {

class InputFile {
 public:
  // Reads the first directory. Whatever makes libtiff give up is eQUORErrorInsufficientMemory.
  explicit InputFile(InputStream& stream);
  InputFile(const InputFile&) = delete;

  TIFF* Handle() const { return tiff_.get(); }

  // A field of the current directory, or its default, or `absent` if it has neither. `Value` must
  // be the very type that libtiff stores the field in.
  template <class Value>
  Value Field(uint32_t tag, Value absent = 0) const {
    TIFFGetFieldDefaulted(Handle(), tag, &absent);
    return absent;
  }
  // The same without defaults.
  template <class Value>
  Value StoredField(uint32_t tag, Value absent = 0) const {
    TIFFGetField(Handle(), tag, &absent);
    return absent;
  }
  // These two are good until another directory is read.
  ByteView Blob(uint32_t tag) const;
  std::span<const uint16_t> ExtraSamples() const;

  // The bytes of a strip or tile as they are stored. `storage` only ever grows.
  std::span<uint8_t> ReadRawStrile(uint32_t index, Bytes& storage);

  // Whether strile `index` is stored in the very bytes of the one before it.
  bool SharesData(uint64_t index) const;

  // Answers false, and stays where it is, unless another directory can be read.
  bool NextDirectory();
  // False if even the way back from a bad directory failed.
  bool HasDirectory() const { return hasDirectory_; }

  // libtiff does without a field or a link that it cannot read, and takes a half-read strip for the
  // one before. So once the host has failed under it, this throws until another directory is read.
  void CheckHost() const { ThrowIfError(hostFailure_); }

  // Whether libtiff has found the data of a strip or tile to end early since the last call, though
  // it went on with the rows that the data did not hold.
  bool TakeDataEnded() { return std::exchange(dataEnded_, false); }

 private:
  template <class Operation>
  void Attempt(Operation operation);
  static tmsize_t StreamRead(thandle_t self, void* buffer, tmsize_t count);
  static toff_t StreamSeek(thandle_t self, toff_t offset, int origin);
  static toff_t StreamSize(thandle_t self);
  static int NoteWarning(TIFF* tiff, void* self, const char* module, const char* format,
                         va_list arguments);

  InputStream& stream_;
  std::optional<uint64_t> size_;
  bool dataEnded_ = false;
  bool hasDirectory_ = true;
  QUORError hostFailure_ = eQUORErrorNone;
  Owned<TIFF, TIFFClose> tiff_;
};

// Every failure after the constructor's is eQUORErrorWriteFailed.
class OutputFile {
 public:
  // Writes the file's header, or throws what the host failed, or eQUORErrorInsufficientMemory.
  explicit OutputFile(InputOutputStream& stream);
  OutputFile(const OutputFile&) = delete;
  // Writes a directory that is still open, unless something has failed, and flushes the stream.
  ~OutputFile();

  TIFF* Handle() const { return tiff_.get(); }

  // For the result of a libtiff call. Not all of its coders notice a failed write, so this also
  // throws once the stream has failed.
  void Check(bool succeeded);

  template <class... Values>
  void SetField(uint32_t tag, Values... values) {
    Check(TIFFSetField(Handle(), tag, values...) == 1);
  }
  // libtiff refuses sides that are not multiples of 16.
  void SetTileSize(QUORDimension size);
  void SetBlob(uint32_t tag, ByteView bytes);
  // After the compression, which is what makes libtiff know the field.
  void SetJpegTables(ByteView tables);

  void WriteRawTile(uint32_t index, ByteView bytes);
  void WriteDirectory();
  uint32_t DirectoryCount() const { return directoryCount_; }
  // Moves the first `count` directories to the end of the file, where a reader finds them together.
  void RewriteDirectories(uint32_t count);
  // Writes all that libtiff holds and flushes the stream, so that the file is complete.
  void Finish();

 private:
  static tmsize_t StreamRead(thandle_t self, void* buffer, tmsize_t count);
  static tmsize_t StreamWrite(thandle_t self, void* data, tmsize_t count);
  static toff_t StreamSeek(thandle_t self, toff_t offset, int origin);
  static toff_t StreamSize(thandle_t self);

  // Answers with what operation(stream) does, or with `failure` if that throws.
  template <class Result, class Operation>
  static Result Attempt(thandle_t self, Result failure, Operation operation);

  InputOutputStream& stream_;
  bool failed_ = false;
  QUORError hostFailure_ = eQUORErrorNone;  // The first, which is what the host is told.
  uint32_t directoryCount_ = 0;
  Owned<TIFF, TIFFClose> tiff_;
};

}  // namespace QUOR::Impl::Tiff
