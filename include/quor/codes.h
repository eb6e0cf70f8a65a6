#pragma once

// The codes that all formats share. Those of one format are in its own header.

#include <cstdint>

/// Four characters read as a big-endian number. Converts to QUOR::QUORFormatType.
enum QUORFormatCode : uint32_t {
  eQUORFormatNone = 0,
  eQUORFormatJPEG = 0x4A504547,
  eQUORFormatPNG = 0x504E4700,
  eQUORFormatBMP = 0x424D5000,
  eQUORFormatGIF = 0x47494600,
  eQUORFormatLMC = 0x4C4D4300,
  eQUORFormatTIFF = 0x54494646,
  eQUORFormatWEBP = 0x57454250,
  eQUORFormatHEIF = 0x48454946,
  eQUORFormatAVIF = 0x41564946,
  eQUORFormatICON = 0x49434F4E,  ///< ICO when writing; ICO and CUR when reading.
  eQUORFormatICO = 0x49434F00,
  eQUORFormatCUR = 0x43555200,
  eQUORFormatICNS = 0x49434E53,
  eQUORFormatPDF = 0x50444600,   ///< Written only.
  eQUORFormatRAW = 0x52415700,   ///< Written only.
  eQUORFormatJXR = 0x004A5852,   ///< Written only.
  eQUORFormatJP2K = 0x4A50324B,  ///< Not offered: an instance that asks for it is refused.
};

enum QUORColorSpace : uint32_t {
  eQUORColorSpaceRGB = 0,
  eQUORColorSpaceCMYK = 1,
  eQUORColorSpaceWhiteIsZero = 2,  ///< Written as TIFF only: one component that runs to black.
  eQUORColorSpaceBlackIsZero = 3,  ///< Written as TIFF only: the same as grey.
  eQUORColorSpaceGrey = 4,
  eQUORColorSpaceIndexed = 5,
  eQUORColorSpaceLab = 6,
  eQUORColorSpaceInvertedCMYK = 7,
  eQUORColorSpaceOther = 8,
};

enum QUORComponentType : uint32_t {
  eQUORComponentColor = 0,
  eQUORComponentIndex = 1,
  eQUORComponentAlpha = 2,
  eQUORComponentFiller = 3,
};

enum QUORComponentOrder : uint32_t {
  eQUORComponentOrderNative = 0,
  eQUORComponentOrderReversed = 2,  ///< The colour components run backwards: blue, green, red.
};

/// How an image, or its palette, is transparent.
enum QUORTransparencyType : uint32_t {
  eQUORTransparencyNone = 0,
  eQUORTransparencyAlpha = 1,        ///< A straight alpha component; in a palette, one an entry.
  eQUORTransparencyPalette = 2,      ///< The palette tells: ask for its transparency type.
  eQUORTransparencyAssociated = 3,   ///< A TIFF page's associated alpha, or an LMC layer's alpha.
  eQUORTransparencyMerged = 4,       ///< The alpha of an LMC document's merged image.
  eQUORTransparencySingleIndex = 5,  ///< Of a palette: one entry is fully transparent.
};

enum QUORPackingType : uint32_t {
  eQUORPackingInterleaved = 0,  ///< One pixel part holds all components.
  eQUORPackingPlanar = 1,       ///< One pixel part for each component.
  eQUORPackingUnknown = 2,
  eQUORPackingColorsAndMask = 3,  ///< An icon's interleaved colours, and its mask as a second part.
};

enum QUORResolutionUnit : uint32_t {
  eQUORResolutionAspectRatio = 0,
  eQUORResolutionPerMetre = 1,
  eQUORResolutionPerInch = 2,
  eQUORResolutionPerCentimetre = 3,
};

/// The EXIF orientation less one. The last four exchange width and height.
enum QUOROrientation : uint32_t {
  eQUOROrientationNone = 0,
  eQUOROrientationMirrorHorizontal = 1,
  eQUOROrientationRotate180 = 2,
  eQUOROrientationMirrorVertical = 3,
  eQUOROrientationTranspose = 4,
  eQUOROrientationRotateClockwise = 5,
  eQUOROrientationTransverse = 6,
  eQUOROrientationRotateCounterClockwise = 7,
};

/// Methods 6 to 9 take 8-bit images of 1, 3 or 4 components and at least 7 x 7 pixels, and method 5
/// targets that enlarge both sides, by 1.15 or more. Other images get
/// eQUORResamplingBicubicAutomatic in their place.
enum QUORResamplingMethod : uint32_t {
  eQUORResamplingNone = 0,
  eQUORResamplingBicubic = 1,
  eQUORResamplingBicubicSmoother = 2,   ///< A wider kernel that rings less; made for enlarging.
  eQUORResamplingBicubicSharper = 3,    ///< Sharpens more the more it shrinks; made for reducing.
  eQUORResamplingBicubicAutomatic = 4,  ///< Smoother on an axis that grows, else sharper.
  eQUORResamplingPreserveDetails = 5,
  eQUORResamplingCubic = 6,    ///< Antialiasing, on the calling thread.
  eQUORResamplingLanczos = 7,  ///< Three lobes, on the calling thread.
  eQUORResamplingCubicParallel = 8,
  eQUORResamplingLanczosParallel = 9,
};

enum QUORSentinel : uint32_t {
  eQUORWholeImage = 0xFFFFFFFF,  ///< As a tile index: not a tile, but the image or its next band.
  eQUORNoIndex = 0xFFFFFFFF,     ///< As a palette index: there is none.
};
