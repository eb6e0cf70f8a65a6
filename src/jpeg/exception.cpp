/*
 * Provides the instantiation of ThrowError that the header declares extern.
 */
#include "jpeg/exception.h"

template void QUOR::Impl::ThrowError(GXJPEGError code, QUOR::Impl::SourceLocation where);
