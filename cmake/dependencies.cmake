# What the library itself is built on. libheif is opened at run time: only its headers are needed.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(codecs REQUIRED IMPORTED_TARGET
  zlib libdeflate libpng libtiff-4>=4.5 libwebp libwebpdemux libwebpmux libavif imagequant)
pkg_check_modules(heif REQUIRED libheif)

find_path(JXR_INCLUDE_DIR JXRGlue.h PATH_SUFFIXES jxrlib REQUIRED)
find_library(JXR_GLUE_LIBRARY jxrglue REQUIRED)
find_library(JXR_CODEC_LIBRARY jpegxr REQUIRED)

add_library(quor_codecs INTERFACE)
target_include_directories(quor_codecs SYSTEM INTERFACE ${JXR_INCLUDE_DIR} ${heif_INCLUDE_DIRS})
target_link_libraries(quor_codecs INTERFACE
  PkgConfig::codecs ${JXR_GLUE_LIBRARY} ${JXR_CODEC_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
