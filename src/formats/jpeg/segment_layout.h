#pragma once

// How metadata lies in application segments.

#include <cstdint>
#include <string_view>

#include "jpeg/syntax.h"

namespace QUOR::Impl::JpegSegment {

using namespace std::string_view_literals;
using GXJPEG::Impl::kJfifIdentifier;

// The n of APPn.
enum Index : uint8_t { kApp0 = 0, kApp1 = 1, kApp2 = 2, kApp13 = 13, kApp14 = 14 };

constexpr std::string_view kExifIdentifier = "Exif\0\0"sv;
constexpr std::string_view kXmpIdentifier = "http://ns.adobe.com/xap/1.0/\0"sv;
// Then the chunk's number, from 1, and the number of chunks.
constexpr std::string_view kIccIdentifier = "ICC_PROFILE\0"sv;
// Other programs put identifiers of their own here, 13 characters and a 0 as well.
constexpr std::string_view kResourcesIdentifier = "Lumicraft 3.0\0"sv;

// A resource block: the signature, a 16-bit id, a name, a 32-bit size and the data. Name and data
// are each padded to an even length. Other programs sign their blocks in their own way, but all
// blocks of one segment alike.
constexpr std::string_view kResourceSignature = "4WIM"sv;
enum Resource : uint16_t { kResolutionResource = 1005, kIptcResource = 1028 };

}  // namespace QUOR::Impl::JpegSegment
