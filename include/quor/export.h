#pragma once

#define QUOR_VISIBLE __attribute__((visibility("default")))

/// Marks an exported function with a plain, unmangled name.
#define QUOR_API extern "C" QUOR_VISIBLE

/// Marks a constructor of a value class. They are inline, and the library also exports one copy.
#ifndef QUOR_CONSTRUCTOR
#define QUOR_CONSTRUCTOR QUOR_VISIBLE
#endif
