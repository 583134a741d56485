// The fuzz inputs kept in the repository: the seed corpus (fuzz/corpus/<target>/) and the inputs
// that found a fault (fuzz/regressions/<target>/), which the regression tests replay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {

// fuzz/ of the source tree, found from this header's own path.
inline std::filesystem::path FuzzSourceDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path();
}

struct FuzzFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The files of fuzz/<kind>/<target>/ (kind "corpus" or "regressions"), hidden files left out;
// none when the directory is not there.
inline std::vector<FuzzFile> ReadFuzzFiles(const std::string& kind, const std::string& target) {
  std::vector<FuzzFile> files;
  const std::filesystem::path dir = FuzzSourceDir() / kind / target;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.front() == '.') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
  }
  return files;
}

}  // namespace fuzz
