/*
 * Wraps libjpeg-turbo so that tests can write, read and judge JPEG streams, either as pixels or as
 * quantised coefficients. Writer and Reader extend the library's own structs, which lets `this` go
 * straight to its calls, and their destructors release what the library allocated. Both install
 * error handlers that throw, so the public functions need no return codes. The library dictates
 * the order: parameters, start, extra segments, data, finish for writing, and header, parameters,
 * start, rows for reading.
 */
#include "support/libjpeg_judge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// It needs FILE and size_t declared.
#include <jpeglib.h>

namespace QUOR::Test::Libjpeg {
namespace {

// Stands in for the library's error_exit, which must not return to its caller; the exception
// leaves the library's frames instead of ending the process.
[[noreturn]] void ThrowMessage(j_common_ptr codec) {
  char text[JMSG_LENGTH_MAX];
  codec->err->format_message(codec, text);
  throw std::runtime_error(text);
}

// Negative levels are warnings about damaged data; 0 and above are trace messages, which are
// dropped.
void ThrowOnWarning(j_common_ptr codec, int level) {
  if (level < 0) ThrowMessage(codec);
}

// The table follows the order of the enum Space, so both must change together: kYCCK is 5 and
// picks JCS_YCCK, kDefault is 0 and picks the caller's fallback.
J_COLOR_SPACE ToColorSpace(Space space, J_COLOR_SPACE byDefault) {
  const J_COLOR_SPACE spaces[] = {byDefault, JCS_GRAYSCALE, JCS_RGB,    JCS_YCbCr,
                                  JCS_CMYK,  JCS_YCCK,      JCS_UNKNOWN};
  return spaces[static_cast<int>(space)];
}

// Takes 1 to 4 components, as the count less one is the index. Two have no colour space of their
// own and pass as unknown.
J_COLOR_SPACE SpaceOfPixels(size_t components) {
  constexpr J_COLOR_SPACE kSpaces[] = {JCS_GRAYSCALE, JCS_UNKNOWN, JCS_RGB, JCS_CMYK};
  return kSpaces[components - 1];
}

struct Writer : jpeg_compress_struct {
  Writer(uint32_t width, uint32_t height, size_t components, const WriteOptions& options) {
    // The handlers go in before jpeg_create_compress, which can already report an error. `err`
    // points into this object, so a Writer must not be copied or moved.
    err = jpeg_std_error(&errors);
    errors.error_exit = ThrowMessage;
    errors.emit_message = ThrowOnWarning;
    jpeg_create_compress(this);
    jpeg_mem_dest(this, &output, &outputSize);
    image_width = width;
    image_height = height;
    input_components = static_cast<int>(components);
    in_color_space = SpaceOfPixels(components);
    // The defaults depend on in_color_space, and they overwrite most parameters, so all the
    // settings below have to come after this call.
    jpeg_set_defaults(this);
    jpeg_set_colorspace(this, ToColorSpace(options.storedAs, jpeg_color_space));
    jpeg_set_quality(this, options.quality, options.forceBaseline);
    // jpeg_set_colorspace switches the JFIF and APP14 markers on or off by colour space, so these
    // two lines only work after it.
    write_JFIF_header = FALSE;
    if (!options.markTransform) write_Adobe_marker = FALSE;
    restart_interval = options.restartInterval;
    restart_in_rows = static_cast<int>(options.restartRows);
    optimize_coding = options.optimize;
    for (size_t c = 0; c < static_cast<size_t>(num_components); ++c) {
      // Each component is set, because the defaults sample the first one of YCbCr 2 x 2. A list of
      // just {2, 2} gives 2 x 2, 1 x 1, 1 x 1, which is 4:2:0.
      SetSampling(c, c < options.sampling.size() ? options.sampling[c] : Sampling{});
    }
    if (options.progressive) jpeg_simple_progression(this);
    if (!options.scans.empty()) SetScript(options.scans);
  }
  ~Writer() {
    jpeg_destroy_compress(this);
    // The memory destination allocates this buffer with malloc and leaves it to the caller, so
    // destroying the codec does not free it.
    std::free(output);
  }

  void SetSampling(size_t component, Sampling sampling) {
    comp_info[component].h_samp_factor = sampling.h;
    comp_info[component].v_samp_factor = sampling.v;
  }

  void SetScript(const std::vector<Scan>& scans) {
    for (const Scan& scan : scans) {
      script.push_back(
          {static_cast<int>(scan.components.size()), {}, scan.ss, scan.se, scan.ah, scan.al});
      // The library's scan entry has room for four component indices.
      std::ranges::copy(scan.components, script.back().component_index);
    }
    // The library keeps this pointer until compression ends. Hence script is a member, and its
    // address is taken only after the last push_back, which could move it.
    scan_info = script.data();
    num_scans = static_cast<int>(script.size());
  }

  void WriteSegments(const std::vector<Segment>& segments) {
    for (const Segment& segment : segments) {
      jpeg_write_marker(this, JPEG_APP0 + segment.index, segment.data.data(), segment.data.size());
    }
  }

  void WritePixels(const Pixels& pixels, const std::vector<Segment>& segments) {
    jpeg_start_compress(this, TRUE);
    // Markers are accepted only between the start and the first scanline.
    WriteSegments(segments);
    std::vector<JSAMPROW> rows(pixels.height);
    for (size_t y = 0; y < rows.size(); ++y) {
      // The library takes non-const rows but does not write to them. With 5 pixels of 3
      // components, row 2 starts at 2 * 5 * 3 = 30.
      rows[y] = const_cast<uint8_t*>(&pixels.samples[y * pixels.width * pixels.components]);
    }
    jpeg_write_scanlines(this, rows.data(), pixels.height);
  }

  std::vector<uint8_t> Finish() {
    // Only this call flushes the last bytes and sets output and outputSize, so the copy has to
    // follow it.
    jpeg_finish_compress(this);
    return {output, output + outputSize};
  }

  jpeg_error_mgr errors;
  std::vector<jpeg_scan_info> script;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
};

struct Reader : jpeg_decompress_struct {
  explicit Reader(bool allowWarnings = false) {
    err = jpeg_std_error(&errors);
    errors.error_exit = ThrowMessage;
    // The + makes the lambda a function pointer, so that both arms of the conditional have one
    // type.
    errors.emit_message = allowWarnings ? +[](j_common_ptr, int) {} : ThrowOnWarning;
    jpeg_create_decompress(this);
  }
  ~Reader() { jpeg_destroy_decompress(this); }

  void ReadHeader(std::span<const uint8_t> file) {
    jpeg_mem_src(this, file.data(), file.size());
    jpeg_read_header(this, TRUE);
  }

  void Start(std::span<const uint8_t> file, const ReadOptions& options) {
    ReadHeader(file);
    // Reading the header fills in the colour spaces and resets the decode parameters, so each
    // choice is made after it and before the decompressor starts.
    jpeg_color_space = ToColorSpace(options.storedAs, jpeg_color_space);
    out_color_space = ToColorSpace(options.deliverAs, out_color_space);
    dct_method = JDCT_ISLOW;
    do_fancy_upsampling = options.fancyUpsampling;
    do_block_smoothing = FALSE;
    // The scale is eighths / 8: with 4, a width of 100 comes out as 50.
    scale_num = options.eighths;
    scale_denom = 8;
    jpeg_start_decompress(this);
  }

  // Needs Start first, which settles the output size; samples must hold output_width *
  // output_height * output_components bytes.
  void ReadRows(uint8_t* samples) {
    std::vector<JSAMPROW> rows(output_height);
    for (size_t y = 0; y < rows.size(); ++y) {
      rows[y] = samples + y * output_width * output_components;
    }
    // One call may deliver fewer rows than asked for; output_scanline moves on by what was
    // delivered.
    while (output_scanline < output_height) {
      jpeg_read_scanlines(this, &rows[output_scanline], output_height - output_scanline);
    }
    // Reads on to the end of the image, so trouble after the last row is reported too.
    jpeg_finish_decompress(this);
  }

  jpeg_error_mgr errors;
};

// Gives the first coefficient of block row y; the row's blocks follow one another, 64 values each.
// The array must be realized by then, and the pointer should not be kept beyond the next access.
template <class Codec>
JCOEF* BlockRow(Codec& codec, jvirt_barray_ptr blocks, uint32_t y, bool writable) {
  return codec.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&codec), blocks, y, 1,
                                       writable)[0][0];
}

}  // namespace

// Two steps are needed: # alone would quote the macro's name, while the outer macro expands it to
// the version first.
#define QUOR_QUOTE(words) #words
#define QUOR_QUOTE_VALUE(macro) QUOR_QUOTE(macro)
const char* Name() { return "libjpeg-turbo " QUOR_QUOTE_VALUE(LIBJPEG_TURBO_VERSION); }

std::vector<uint8_t> Write(const Pixels& pixels, const WriteOptions& options) {
  Writer writer(pixels.width, pixels.height, pixels.components, options);
  writer.WritePixels(pixels, options.segments);
  return writer.Finish();
}

size_t WriteInto(const Pixels& pixels, std::span<uint8_t> file, const WriteOptions& options) {
  Writer writer(pixels.width, pixels.height, pixels.components, options);
  unsigned char* data = file.data();
  unsigned long size = file.size();
  // Replaces the destination set by the constructor. The destructor still frees only the Writer's
  // own buffer, not the caller's.
  jpeg_mem_dest(&writer, &data, &size);
  writer.WritePixels(pixels, options.segments);
  jpeg_finish_compress(&writer);
  return size;
}

std::vector<uint8_t> Write(const Coefficients& coefficients, const WriteOptions& options) {
  const std::vector<Component>& components = coefficients.components;
  Writer writer(coefficients.width, coefficients.height, components.size(), options);
  const auto common = reinterpret_cast<j_common_ptr>(&writer);
  std::vector<jvirt_barray_ptr> blocks;
  for (size_t c = 0; c < components.size(); ++c) {
    const auto [h, v] = components[c].sampling;
    writer.SetSampling(c, components[c].sampling);
    writer.comp_info[c].quant_tbl_no = static_cast<int>(c);
    // Each component gets a table of its own under its own number; the library has four such
    // slots.
    writer.quant_tbl_ptrs[c] = jpeg_alloc_quant_table(common);
    std::ranges::copy(components[c].quantizers, writer.quant_tbl_ptrs[c]->quantval);
    // The library rounds each size up to whole MCUs, which adds less than h or v, and the array
    // starts zeroed so that those extra blocks are empty. With 5 blocks across and h = 2 it uses 6
    // of the 7.
    blocks.push_back(writer.mem->request_virt_barray(common, JPOOL_IMAGE, TRUE,
                                                     components[c].blocksAcross + h,
                                                     components[c].blocksDown + v, v));
  }
  // This realizes the arrays, so they can be filled only from here on. The coefficients themselves
  // are encoded in Finish, which is why filling them afterwards is in time.
  jpeg_write_coefficients(&writer, blocks.data());
  writer.WriteSegments(options.segments);
  for (size_t c = 0; c < components.size(); ++c) {
    for (uint32_t y = 0; y < components[c].blocksDown; ++y) {
      std::copy_n(components[c].Block(0, y).data(), components[c].blocksAcross * DCTSIZE2,
                  BlockRow(writer, blocks[c], y, true));
    }
  }
  return writer.Finish();
}

Pixels Read(std::span<const uint8_t> file, const ReadOptions& options) {
  Reader reader(options.allowWarnings);
  reader.Start(file, options);
  Pixels pixels = {reader.output_width, reader.output_height,
                   static_cast<uint32_t>(reader.output_components)};
  // The output size is known only once Start has run; size_t comes first so that the product is
  // not computed in 32 bits.
  pixels.samples.resize(size_t{pixels.width} * pixels.height * pixels.components);
  reader.ReadRows(pixels.samples.data());
  return pixels;
}

void ReadInto(std::span<const uint8_t> file, uint8_t* samples, const ReadOptions& options) {
  Reader reader(options.allowWarnings);
  reader.Start(file, options);
  reader.ReadRows(samples);
}

Coefficients ReadCoefficients(std::span<const uint8_t> file) {
  Reader reader;
  reader.ReadHeader(file);
  const jvirt_barray_ptr* blocks = jpeg_read_coefficients(&reader);
  Coefficients coefficients = {reader.image_width, reader.image_height};
  for (int c = 0; c < reader.num_components; ++c) {
    const jpeg_component_info& info = reader.comp_info[c];
    Component component = {.sampling = {info.h_samp_factor, info.v_samp_factor},
                           .blocksAcross = info.width_in_blocks,
                           .blocksDown = info.height_in_blocks};
    // A component may have no table, and its quantizers then stay zero.
    if (info.quant_table) std::ranges::copy(info.quant_table->quantval, &component.quantizers[0]);
    for (uint32_t y = 0; y < component.blocksDown; ++y) {
      const JCOEF* row = BlockRow(reader, blocks[c], y, false);
      // Copies just the component's real blocks; the row in memory may be longer, filled up to a
      // whole MCU.
      component.values.insert(component.values.end(), row, row + component.blocksAcross * DCTSIZE2);
    }
    coefficients.components.push_back(std::move(component));
  }
  return coefficients;
}

Verdict Judge(std::span<const uint8_t> file) {
  Verdict verdict;
  Reader reader;
  reader.client_data = &verdict;
  // A lambda without captures is all the library can call, so the verdict travels through
  // client_data. Returning normally lets the decode go on and collect further warnings, while
  // errors still throw.
  reader.errors.emit_message = [](j_common_ptr codec, int level) {
    if (level >= 0) return;
    char text[JMSG_LENGTH_MAX];
    codec->err->format_message(codec, text);
    static_cast<Verdict*>(codec->client_data)->warnings.emplace_back(text);
  };
  try {
    reader.Start(file, {});
    std::vector<uint8_t> samples(size_t{reader.output_width} * reader.output_height *
                                 reader.output_components);
    reader.ReadRows(samples.data());
  } catch (const std::runtime_error& error) {
    verdict.error = error.what();
  }
  return verdict;
}

std::vector<Segment> ReadSegments(std::span<const uint8_t> file) {
  Reader reader;
  // Unless asked beforehand, the library skips these markers while reading the header. The limit
  // of 0xFFFF exceeds what a segment can hold, so none is cut short.
  for (int index = 0; index < 16; ++index) jpeg_save_markers(&reader, JPEG_APP0 + index, 0xFFFF);
  reader.ReadHeader(file);
  std::vector<Segment> segments;
  for (const auto* saved = reader.marker_list; saved != nullptr; saved = saved->next) {
    segments.push_back(
        {saved->marker - JPEG_APP0, {saved->data, saved->data + saved->data_length}});
  }
  return segments;
}

}  // namespace QUOR::Test::Libjpeg
