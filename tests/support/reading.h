#pragma once

// A host that reads all there is in a file of any format and keeps what it was told, so that two
// readings can be compared.

#include <string>

#include "support/decoding.h"

namespace QUOR::Test {

struct Way {
  enum Fills { kWhole, kBands, kFramesBackwards };

  std::string name;
  Configure configure;
  Fills fills = kWhole;
  std::optional<QUORFormatCode> format;  // Named at the decoder's creation, rather than sniffed.
};

// Of a JPEG file.
void WantCoefficients(DecodeOptions* options);

// Each takes another road through the format's decoder. A file may refuse some of them.
std::vector<Way> WaysToRead(QUORFormatCode format);
// The same with QUORDecodeOptionsSetNoDecodeErrors.
Way Tolerant(const Way& way);

struct Reading {
  struct Answer {
    std::string question;
    ByteVector bytes;

    bool operator==(const Answer&) const = default;
  };

  bool operator==(const Reading&) const = default;

  std::vector<Answer> answers;
  QUORError code = eQUORErrorNone;  // Of the call that put an end to it.
};

// Buffers hold `background` before they are filled. A fill that fails is tried a second time.
Reading Read(MemoryStream& file, const Way& way, uint8_t background = kUnwrittenPixel);
Reading Read(ByteSpan file, const Way& way, uint8_t background = kUnwrittenPixel);

// Empty if `reading` has all of the right answers, or their beginning and a code.
std::string FindWrongAnswer(const Reading& reading, const Reading& right);

}  // namespace QUOR::Test
