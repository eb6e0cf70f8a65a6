#pragma once

#include <span>

#include "core/input_stream.h"

namespace QUOR::Impl {

// Decodes a bitmap's 4- or 8-bit run-length data, a row at a time in the order of the file.
class DibRunLengthDecoder {
 public:
  DibRunLengthDecoder(InputStream& stream, uint32_t bitsPerPixel)
      : stream_(stream), bitsPerPixel_(bitsPerPixel) {}

  // Gives each pixel a byte. Pixels that the data jumps over are index 0, and those that it puts
  // beyond the row's end are dropped.
  void DecodeRow(std::span<uint8_t> row);

  // Whether the data has said that all further rows are blank.
  bool HasEnded() const { return ended_; }

  // What decoding the next row starts from, besides the stream's position.
  struct RowStart {
    uint32_t blankRows;
    uint32_t startColumn;
    bool ended;
  };
  RowStart NextRowStart() const {
    return {blankRows_, static_cast<uint32_t>(startColumn_), ended_};
  }
  void StartRowAt(const RowStart& start) {
    blankRows_ = start.blankRows;
    startColumn_ = start.startColumn;
    ended_ = start.ended;
  }

 private:
  void WriteRun(uint8_t value, std::span<uint8_t> pixels) const;
  void ReadLiterals(uint32_t count, std::span<uint8_t> pixels);

  InputStream& stream_;
  uint32_t bitsPerPixel_;
  uint32_t blankRows_ = 0;  // Still to be jumped over.
  size_t startColumn_ = 0;  // Of the row after those.
  bool ended_ = false;
};

}  // namespace QUOR::Impl
