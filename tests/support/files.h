#pragma once

#include <filesystem>
#include <string>

#include "support/image.h"

namespace QUOR::Test {

using Path = std::filesystem::path;

ByteVector ReadFile(const Path& path);
void WriteFile(const Path& path, ByteSpan bytes);

// A folder for the files of outside tools, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  ~TemporaryFolder();
  Path operator/(const Path& name) const { return path_ / name; }

 private:
  Path path_;
};

struct ToolResult {
  bool succeeded;
  std::string output;  // Both streams.
};
ToolResult RunTool(const std::string& command);
// Runs a script of Python, with Debian's Pillow to import, in the folder.
ToolResult RunPillow(const TemporaryFolder& folder, const std::string& script);

// Other people's images, in the folder that QUOR_CORPUS names.
bool HasCorpus();
Path CorpusPath(const Path& relative);
// The files directly in one of its folders, sorted; never none.
std::vector<Path> CorpusFiles(const Path& folder, const std::string& extension);

#define QUOR_SKIP_WITHOUT_CORPUS() \
  if (!QUOR::Test::HasCorpus()) GTEST_SKIP() << "set QUOR_CORPUS to the folder of sample images"

// A real photograph in RGB, 2560 x 1600, from Debian's mate-backgrounds.
const Image& Photograph();

}  // namespace QUOR::Test
