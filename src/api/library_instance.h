/*
 * Keeps the decoder registry of one library instance, which the constructors fill and callers can
 * then only read.
 */
#pragma once

#include <span>

#include "core/decoder_factory.h"

namespace QUOR::Impl {

class LibraryInstance : public QUORBase {
 public:
  // Recognises every format.
  LibraryInstance();
  // Registers the listed formats only; an empty list recognises nothing, and eQUORFormatJP2K makes
  // construction fail.
  explicit LibraryInstance(std::span<const QUORFormatType> formats);

  const DecoderFactory& GetDecoderFactory() const { return registry_; }

 private:
  DecoderFactory registry_;
};

}  // namespace QUOR::Impl
