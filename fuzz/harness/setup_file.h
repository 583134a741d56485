// The setup file loader under fuzzing: the input is a ".cfg" file in the current path, loaded
// with LoadSetupFile over a DeviceImage of known bytes. The image must then hold the file's bytes
// where the file's blocks lie, as far as the file reaches (a block the file ends in keeps the
// rest of its bytes), and its old bytes everywhere else. The libFuzzer target runs inputs through
// RunSetupFileInput.
//
// Input layout: the file, byte for byte.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "files/current_path.h"
#include "files/setup_files.h"
#include "fuzz/harness/device_image_bytes.h"
#include "model/device_image.h"
#include "model/setup_file_layout.h"

namespace fuzz {

inline constexpr const char* SETUP_FUZZ_FILE = "FUZZ.CFG";

// Where a block of the file lies in the image (the layout names the block's read in the block
// map; the model's tests check that the lengths agree).
inline uint8_t* SetupBlockBytes(DeviceBlocks& image, SetupFileBlock block) {
  return ImageBlockArea(image, SETUP_FILE_LAYOUT[block].readOperation).data;
}

inline uint8_t SetupImagePattern(size_t i) { return static_cast<uint8_t>(i * 11 + 5); }

// Runs one input; empty when all is well, else what went wrong. CurrentPath names a directory
// the harness may write FUZZ.CFG in.
inline std::string RunSetupFileInput(const uint8_t* bytes, size_t size) {
  const std::string path = std::string(CurrentPath.drive) + CurrentPath.directory + SETUP_FUZZ_FILE;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write " + path;
  const size_t written = size ? std::fwrite(bytes, 1, size, file) : 0;
  if (std::fclose(file) != 0 || written != size) return "cannot write " + path;

  std::vector<uint8_t> before(ImageBytes(DeviceImage).size());
  for (size_t i = 0; i < before.size(); ++i) before[i] = SetupImagePattern(i);
  SetImageBytes(DeviceImage, before);

  std::vector<uint8_t> expected = before;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const size_t at = ImageOffset(DeviceImage, SetupBlockBytes(DeviceImage, entry.block));
    for (size_t i = 0; i < entry.length && entry.offset + i < size; ++i) {
      expected[at + i] = bytes[entry.offset + i];
    }
  }

  const int error = LoadSetupFile(SETUP_FUZZ_FILE);
  if (error != 0) return "the loader failed with DOS error " + std::to_string(error);
  const std::vector<uint8_t> after = ImageBytes(DeviceImage);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != expected[i]) {
      return "image byte " + std::to_string(i) + " is " + std::to_string(after[i]) + ", not " +
             std::to_string(expected[i]);
    }
  }
  return {};
}

}  // namespace fuzz
