/*
 * Converts a container's turns, mirrors and Exif value to QUOROrientation, combines two
 * orientations, and splits a turn between the codec and the caller. The order of kPointMaps ties
 * this together: Composed uses an orientation as an index and turns the index found back into one,
 * so the table must follow the enumeration.
 */
#include "platform/heif/container_orientation.h"

#include <array>

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

// By quarter turns counter-clockwise.
constexpr std::array kRotations = {eQUOROrientationNone, eQUOROrientationRotateCounterClockwise,
                                   eQUOROrientationRotate180, eQUOROrientationRotateClockwise};

// An orientation as what it does to a point of an image centred on 0, x to the right and y down:
// x and y are exchanged, and then either may change its sign.
struct PointMap {
  bool operator==(const PointMap&) const = default;

  bool exchanges;
  bool negatesX;
  bool negatesY;
};

// By QUOROrientation.
constexpr std::array<PointMap, 8> kPointMaps = {{{false, false, false},
                                                 {false, true, false},
                                                 {false, true, true},
                                                 {false, false, true},
                                                 {true, false, false},
                                                 {true, true, false},
                                                 {true, true, true},
                                                 {true, false, true}}};

// Of the eight orientations, only the two quarter turns are not their own inverse.
QUOROrientation Undone(QUOROrientation turn) {
  if (turn == eQUOROrientationRotateClockwise) return eQUOROrientationRotateCounterClockwise;
  if (turn == eQUOROrientationRotateCounterClockwise) return eQUOROrientationRotateClockwise;
  return turn;
}

// Returns 0 when no entry matches. Anything that does not start with "II" is read as big-endian.
uint32_t ReadExifOrientation(ByteView tiff) {
  constexpr uint16_t kOrientationTag = 274;
  constexpr uint16_t kShortType = 3;
  constexpr size_t kEntrySize = 12;
  constexpr size_t kHeaderSize = 4;  // The byte order and 42.

  const bool isLittleEndian = StartsWith(tiff, "II");
  const auto u16 = isLittleEndian ? &ByteReader::U16LE : &ByteReader::U16BE;
  const auto u32 = isLittleEndian ? &ByteReader::U32LE : &ByteReader::U32BE;

  ByteReader header(tiff);
  header.Skip(kHeaderSize);
  ByteReader directory(tiff);
  // The offset counts from the start of the data, hence a second reader that begins there.
  directory.Skip((header.*u32)());
  for (uint32_t count = (directory.*u16)(); count > 0; --count) {
    ByteReader entry(directory.Take(kEntrySize));
    // Each read moves the entry on, so the tests must keep the order of the fields: tag, type,
    // count. A single short fills the first two bytes of the value field, where the next read
    // finds it.
    if ((entry.*u16)() == kOrientationTag && (entry.*u16)() == kShortType && (entry.*u32)() == 1) {
      return (entry.*u16)();
    }
  }
  return 0;
}

}  // namespace

QUOROrientation Composed(QUOROrientation first, QUOROrientation second) {
  const PointMap a = kPointMaps[first];
  const PointMap b = kPointMaps[second];
  // When `second` exchanges the axes, the signs set by `first` change places. Take entry 1, which
  // negates x, then entry 4, which only exchanges: (x, y) becomes (-x, y) and then (y, -x), which
  // is {true, false, true}, entry 7.
  const PointMap both = {a.exchanges != b.exchanges,
                         b.negatesX != (b.exchanges ? a.negatesY : a.negatesX),
                         b.negatesY != (b.exchanges ? a.negatesX : a.negatesY)};
  // The table holds all eight combinations of the three flags, so the search cannot fail.
  return QUOROrientation(std::ranges::find(kPointMaps, both) - kPointMaps.begin());
}

QUOROrientation ContainerRotation(uint8_t quarterTurns) {
  // Whole turns drop out: 5 quarter turns act as 1.
  return kRotations[quarterTurns % kRotations.size()];
}

QUOROrientation ContainerMirror(uint8_t axis) {
  return (axis & 1) != 0 ? eQUOROrientationMirrorHorizontal : eQUOROrientationMirrorVertical;
}

QUOROrientation ReadExifRotation(ByteView tiff) {
  uint32_t value = 0;
  CatchError([&] { value = ReadExifOrientation(tiff); });
  // Exif counts from 1, so 1 becomes 0. A value still 0, after a failed read or without the tag,
  // wraps to the largest number and matches no rotation. Mirrored values such as 2 also end as
  // eQUOROrientationNone.
  const QUOROrientation orientation{value - 1};
  return std::ranges::count(kRotations, orientation) != 0 ? orientation : eQUOROrientationNone;
}

// `applied` is the turn the finished image has, and `own` the part left to do after the codec. If
// the codec has turned clockwise, an upright image needs nothing more, while one that is to stay
// as stored needs a counter-clockwise turn.
UprightTurns::UprightTurns(const HEIFOrientation& orientation, bool upright) {
  if (upright) {
    applied = orientation.turn;
    own = orientation.byCodec ? eQUOROrientationNone : orientation.turn;
  } else {
    applied = eQUOROrientationNone;
    own = orientation.byCodec ? Undone(orientation.turn) : eQUOROrientationNone;
  }
}

}  // namespace QUOR::Impl
