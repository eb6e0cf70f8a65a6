#pragma once

#include <libheif/heif.h>

namespace QUOR::Impl {

#define QUOR_LIBHEIF_FUNCTIONS(X)                \
  X(init)                                        \
  X(context_alloc)                               \
  X(context_free)                                \
  X(context_read_from_memory_without_copy)       \
  X(context_get_primary_image_handle)            \
  X(image_handle_release)                        \
  X(image_handle_get_width)                      \
  X(image_handle_get_height)                     \
  X(image_handle_has_alpha_channel)              \
  X(image_handle_is_premultiplied_alpha)         \
  X(image_handle_get_list_of_metadata_block_IDs) \
  X(image_handle_get_metadata_size)              \
  X(image_handle_get_metadata)                   \
  X(image_handle_get_raw_color_profile_size)     \
  X(image_handle_get_raw_color_profile)          \
  X(decoding_options_alloc)                      \
  X(decoding_options_free)                       \
  X(decode_image)                                \
  X(image_release)                               \
  X(image_get_width)                             \
  X(image_get_height)                            \
  X(image_get_bits_per_pixel)                    \
  X(image_get_plane_readonly)

// The functions of libheif that we call, under their names less the prefix.
struct Libheif {
#define QUOR_DECLARE(name) decltype(&heif_##name) name;
  QUOR_LIBHEIF_FUNCTIONS(QUOR_DECLARE)
#undef QUOR_DECLARE
};

// Loads the system's library for good on the first call. Null if it, or any function, is missing.
const Libheif* SystemLibheif();

}  // namespace QUOR::Impl
