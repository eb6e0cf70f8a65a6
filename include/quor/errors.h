#pragma once

#include <cstdint>

/// The result of the exported functions and of the stream callbacks.
///
/// Every function answers a null in place of a required pointer with eQUORErrorInvalidArgument
/// and then does nothing else. A non-zero code from a callback of an output or input-output stream
/// comes back unchanged, so any other value is possible too.
enum QUORError : uint32_t {
  eQUORErrorNone = 0,
  eQUORErrorInvalidArgument = 1,     ///< Also: the stream ended inside a field of fixed size.
  eQUORErrorNotSupported = 2,        ///< The format does not offer this operation or value.
  eQUORErrorFailed = 4,              ///< Anything without a code of its own.
  eQUORErrorInsufficientMemory = 5,  ///< The allocator returned null.
  eQUORErrorReadFailed = 6,
  eQUORErrorCorruptData = 7,
  eQUORErrorInvalidBmpSignature = 8,
  eQUORErrorUnsupportedBitDepth = 10,
  eQUORErrorUnsupportedCompression = 11,
  eQUORErrorUnsupportedColorSpace = 12,
  eQUORErrorEndOfData = 13,  ///< The stream ended early. Also: a tile budget was refused.
  eQUORErrorRowOutOfRange = 14,
  eQUORErrorNoPalette = 15,
  eQUORErrorUnsupportedFormat = 16,  ///< Not recognised, or not available on this system.
  eQUORErrorInvalidHeader = 18,
  eQUORErrorInvalidLmcSignature = 19,
  eQUORErrorInvalidValue = 20,
  eQUORErrorUnsupportedVersion = 21,
  eQUORErrorNotImplemented = 22,  ///< The format has no such setter or query.
  eQUORErrorUnsupportedColorSpaceOption = 23,
  eQUORErrorWriteFailed = 24,  ///< The write callback took fewer bytes than it was given.
  eQUORErrorUnsupportedDecodeOptions = 25,
  eQUORErrorLayerNotFound = 26,
  eQUORErrorInvalidState = 27,  ///< A call out of order, or after the host stopped the encoder.
  eQUORErrorResampleFailed = 28,
  eQUORErrorInvalidDimensions = 29,  ///< A side is zero or above the maximum dimensions.
  eQUORErrorLimitExceeded = 30,
  eQUORErrorUnsupportedInterlace = 31,
  eQUORErrorNoPositionCallback = 32,
  eQUORErrorCodecNotAvailable = 33,  ///< The system has no codec for this HEIF file's data.
  eQUORErrorJpegCodecStatus = 34,
  eQUORErrorNoSeekCallback = 37,
  eQUORErrorUpperBound = 0x7FFFFFFF,
};
