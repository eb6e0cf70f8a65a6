#include "platform/heif/system_libheif.h"

#include <dlfcn.h>

#include <optional>

#include "base/owned.h"

namespace QUOR::Impl {
namespace {

std::optional<Libheif> Load() {
  Owned<void, dlclose> library(dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL));
  if (!library) return std::nullopt;

  Libheif heif;
#define QUOR_RESOLVE(name)                                                                \
  heif.name = reinterpret_cast<decltype(heif.name)>(dlsym(library.get(), "heif_" #name)); \
  if (heif.name == nullptr) return std::nullopt;
  QUOR_LIBHEIF_FUNCTIONS(QUOR_RESOLVE)
#undef QUOR_RESOLVE

  // libheif counts these calls, so a host that also uses it cannot shut it down under us. A codec
  // that fails to load here shows when a file needs it.
  heif.init(nullptr);
  static_cast<void>(library.release());
  return heif;
}

}  // namespace

const Libheif* SystemLibheif() {
  static const std::optional<Libheif> kLoaded = Load();
  return kLoaded ? &*kLoaded : nullptr;
}

}  // namespace QUOR::Impl
