#include "api/library_instance.h"

#include "formats/format_table.h"

namespace QUOR::Impl {

LibraryInstance::LibraryInstance() {
  for (const DecoderFormat* format : AllDecoderFormats()) registry_.Register(*format);
}

LibraryInstance::LibraryInstance(std::span<const QUORFormatType> formats) {
  for (const QUORFormatType code : formats) {
    Require(code != eQUORFormatJP2K, eQUORErrorUnsupportedFormat);
    // Cursors come with ICON or ICO; by itself their code asks for nothing.
    if (code == eQUORFormatCUR) continue;
    if (const DecoderFormat* format = FindDecoderFormat(code)) registry_.Register(*format);
  }
}

}  // namespace QUOR::Impl
