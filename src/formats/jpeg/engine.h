#pragma once

// What every adapter that drives the JPEG engine needs: JPEG's own, and TIFF's.

#include "base/exception.h"
#include "jpeg/gxjpeg.h"
#include "quor/types.h"

namespace QUOR::Impl {

using GXJPEG::Impl::kBlockSide;
using JpegScale = GXJPEG::Impl::Scale;
using JpegTableBlock = GXJPEGTableInfo;

// In pixels, of a frame with 1 to 4 components.
QUORDimension JpegMcuSize(const GXJPEGQuantizationInfo& frame);

// Gives the engine the host's allocator. Any thread may call it, any number of times.
void InitializeJpegEngine();

// What the library makes of one of the engine's codes.
struct JpegOutcome {
  QUORError code;
  bool isDamage;  // The fault is the file's, rather than the request's or the machine's.
};

JpegOutcome InterpretGXJPEGError(int32_t status);

inline void CheckJpegStatus(GXJPEGError status) { ThrowIfError(InterpretGXJPEGError(status).code); }

// Gives the options of a decoder or an encoder their scheduler. Inline workers mean one thread.
template <class Options>
void SetJpegWorkers(Options& options, GXThreading::WorkerKind kind) {
  GXThreading::FillWorkerFunctionTable(&options.scheduler, kind);
  if (kind == GXThreading::WorkerKind::kInline) options.threadCount = 1;
}

}  // namespace QUOR::Impl
