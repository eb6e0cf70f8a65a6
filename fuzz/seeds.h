#pragma once

// The payloads that fuzzing starts from.

#include <string>

#include "choices.h"
#include "quor/codes.h"

namespace QUOR::Fuzz {

// The files that the tests make, and the small ones in that folder of the corpus.
std::vector<ByteVector> FileSeeds(QUORFormatCode format, const std::string& corpusFolder);

// JPEG files, some of them behind a stream of their tables.
std::vector<ByteVector> EngineSeeds();

// See Material.
std::vector<ByteVector> MaterialSeeds();

}  // namespace QUOR::Fuzz
