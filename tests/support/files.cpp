/*
 * Gives the tests files, outside programs, sample images and one decoded photograph. What fails
 * mostly surfaces as an exception; a program that runs but fails is reported in its result
 * instead. A script is written into the caller's temporary folder and run from there, so that
 * folder has to outlive the call. Sample images are found through an environment variable, read
 * anew at each call.
 */
#include "support/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// This one needs FILE and size_t first.
#include <jpeglib.h>

namespace QUOR::Test {

ByteVector ReadFile(const Path& path) {
  // file_size throws for a missing file, before anything is allocated or opened.
  ByteVector bytes(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
  return bytes;
}

void WriteFile(const Path& path, ByteSpan bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp overwrites the six X's in place, so it needs this writable string, which then holds
  // the folder's real name.
  std::string name = std::filesystem::temp_directory_path() / "quor-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create " + name);
  path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
  // The overload with an error code doesn't report failures by throwing, which in a destructor
  // would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ToolResult RunTool(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  // The character stays an int until it has been compared, so that a byte of 0xFF isn't taken for
  // EOF. Reading to the end before pclose also keeps a talkative tool from blocking on a full
  // pipe.
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) output += static_cast<char>(c);
  return {pclose(pipe) == 0, output};
}

ToolResult RunPillow(const TemporaryFolder& folder, const std::string& script) {
  const Path path = folder / "script.py";
  std::ofstream(path) << script;
  // Debian's interpreter, which has Debian's Pillow, whatever else stands first on the path.
  return RunTool("cd '" + (folder / "").string() + "' && /usr/bin/python3 '" + path.string() + "'");
}

bool HasCorpus() { return std::getenv("QUOR_CORPUS") != nullptr; }

Path CorpusPath(const Path& relative) {
  const char* corpus = std::getenv("QUOR_CORPUS");
  if (corpus == nullptr) throw std::runtime_error("QUOR_CORPUS is not set");
  return corpus / relative;
}

std::vector<Path> CorpusFiles(const Path& folder, const std::string& extension) {
  std::vector<Path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath(folder))) {
    // The extension includes its dot, as in ".png", and case counts.
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  if (files.empty()) throw std::runtime_error("no " + extension + " files in " + folder.string());
  // A directory is listed in no particular order; sorting makes runs repeatable.
  std::ranges::sort(files);
  return files;
}

const Image& Photograph() {
  // Decoded on the first call and kept for the life of the process, so later calls cost nothing
  // and the reference stays valid.
  static const Image photograph = [] {
    const ByteVector file = ReadFile("/usr/share/backgrounds/mate/nature/LadyBird.jpg");
    jpeg_decompress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, file.data(), file.size());
    jpeg_read_header(&jpeg, TRUE);
    jpeg_start_decompress(&jpeg);
    Image image = Image::Blank({jpeg.output_width, jpeg.output_height}, 3);
    while (jpeg.output_scanline < jpeg.output_height) {
      uint8_t* row = image.Row(jpeg.output_scanline);
      // Each call advances output_scanline, which ends the loop and picks the next row.
      jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_destroy_decompress(&jpeg);
    return image;
  }();
  return photograph;
}

}  // namespace QUOR::Test
