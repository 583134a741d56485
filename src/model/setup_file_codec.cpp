#include "model/setup_file_codec.h"

#include <cstring>

bool SetupImageFromFile(const uint8_t* bytes, size_t size, DeviceBlocks* image) {
  if (size != SETUP_FILE_SIZE || bytes == nullptr || image == nullptr) return false;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const BlockArea area = ImageBlockArea(*image, entry.readOperation);
    std::memcpy(area.data, bytes + entry.offset, entry.length);
  }
  return true;
}

void SetupFileFromImage(const DeviceBlocks& image, uint8_t (&bytes)[SETUP_FILE_SIZE]) {
  // ImageBlockArea hands out writable areas; the copy only reads them.
  DeviceBlocks& source = const_cast<DeviceBlocks&>(image);
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const BlockArea area = ImageBlockArea(source, entry.readOperation);
    std::memcpy(bytes + entry.offset, area.data, entry.length);
  }
}
