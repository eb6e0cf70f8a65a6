# What the library itself is built on. libheif is opened at run time: only its headers are needed.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(codecs REQUIRED IMPORTED_TARGET
  zlib libdeflate libpng libtiff-4>=4.5 libwebp libwebpdemux libwebpmux libavif imagequant)
pkg_check_modules(heif REQUIRED libheif)

find_path(JXR_INCLUDE_DIR JXRGlue.h PATH_SUFFIXES jxrlib REQUIRED)
find_library(JXR_GLUE_LIBRARY jxrglue REQUIRED)
find_library(JXR_CODEC_LIBRARY jpegxr REQUIRED)

# jxrlib 1.2 forgets a block of its own after coding interleaved alpha, which the JPEG XR encoder
# then frees. Whether this jxrlib is one that does is seen by a probe, built and run anew each time
# the project is configured; where it cannot run or says otherwise, the block is left to jxrlib.
unset(jxr_probe_ran CACHE)
try_run(jxr_probe_ran jxr_probe_built ${CMAKE_BINARY_DIR}/jxr_probe
  ${PROJECT_SOURCE_DIR}/cmake/jxr_alpha_probe.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${JXR_INCLUDE_DIR};${PROJECT_SOURCE_DIR}/src"
  LINK_LIBRARIES ${JXR_GLUE_LIBRARY} ${JXR_CODEC_LIBRARY}
  RUN_OUTPUT_VARIABLE jxr_probe_output)
if(jxr_probe_built AND jxr_probe_ran EQUAL 0 AND jxr_probe_output MATCHES "^forgets")
  set(QUOR_JXR_FORGETS_ALPHA_CONTEXT 1)
  message(STATUS "jxrlib forgets the block of its alpha context: the encoder frees it")
else()
  set(QUOR_JXR_FORGETS_ALPHA_CONTEXT 0)
  message(STATUS "jxrlib keeps no forgotten alpha context that the encoder knows of")
endif()

add_library(quor_codecs INTERFACE)
target_include_directories(quor_codecs SYSTEM INTERFACE ${JXR_INCLUDE_DIR} ${heif_INCLUDE_DIRS})
target_link_libraries(quor_codecs INTERFACE
  PkgConfig::codecs ${JXR_GLUE_LIBRARY} ${JXR_CODEC_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
