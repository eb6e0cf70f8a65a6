#pragma once

// The whole public interface.

#include "quor/codes.h"
#include "quor/decode_options.h"
#include "quor/decoder.h"
#include "quor/encoder.h"
#include "quor/errors.h"
#include "quor/library.h"
#include "quor/streams.h"
#include "quor/types.h"

// The formats: their options, keys and encoders.
#include "quor/avif.h"
#include "quor/bmp.h"
#include "quor/gif.h"
#include "quor/heif.h"
#include "quor/icns.h"
#include "quor/ico.h"
#include "quor/jpeg.h"
#include "quor/jxr.h"
#include "quor/pdf.h"
#include "quor/png.h"
#include "quor/raw.h"
#include "quor/tiff.h"
#include "quor/webp.h"
