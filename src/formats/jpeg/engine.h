#pragma once

// What every adapter that drives the JPEG engine needs: JPEG's own, and TIFF's.

#include "base/exception.h"
#include "jpeg/gxjpeg.h"

namespace QUOR::Impl {

using JpegTableBlock = GXJPEGTableInfo;

// Gives the engine the host's allocator. Any thread may call it, any number of times.
void InitializeJpegEngine();

QUORError MapGXJPEGError(int32_t status);

inline void CheckJpegStatus(GXJPEGError status) { ThrowIfError(MapGXJPEGError(status)); }

}  // namespace QUOR::Impl
