#include "ctl/setup_file_io.h"

#include <cstdio>
#include <string>

#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "model/one_line_text.h"
#include "model/setup_file_codec.h"

int ReadSetupFile(const std::string& path, DeviceBlocks* image) {
  std::string bytes;
  if (int code = ReadWholeFile(path, SETUP_FILE_SIZE, &bytes)) return code;
  if (!SetupImageFromFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) {
    const std::string size = bytes.size() > SETUP_FILE_SIZE
                                 ? "more than " + std::to_string(SETUP_FILE_SIZE)
                                 : std::to_string(bytes.size());
    std::fprintf(stderr, "kvtctl: %s: no setup file: %s bytes, a setup file has %zu\n",
                 OneLineText(path).c_str(), size.c_str(), SETUP_FILE_SIZE);
    return EXIT_FILE;
  }
  return EXIT_DONE;
}

int WriteSetupFile(const std::string& path, const DeviceBlocks& image, bool replace) {
  uint8_t bytes[SETUP_FILE_SIZE];
  SetupFileFromImage(image, bytes);
  return WriteWholeFile(path, bytes, sizeof bytes, replace);
}
