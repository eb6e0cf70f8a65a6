#pragma once

// The JPEG engine's only door. No entry point lets an exception out: each answers with a
// GXJPEGError. A handle is used by one thread at a time, and its tasks have all finished when a
// call returns.

#include "jpeg/records.h"

// Installs the allocator, once for the process; later calls change nothing. It comes before any
// other entry point.
GXJPEGError GXJPEGInitialize(const GXJPEGAllocatorHooks* hooks);

// Decoding

// Encoding
