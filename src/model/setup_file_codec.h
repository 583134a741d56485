// A setup file's 1870 bytes and the blocks of a device image they hold, both ways, in memory: the
// six blocks of SETUP_FILE_LAYOUT copied as they are, every byte (reserved ones too).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/device_image.h"
#include "model/setup_file_layout.h"

// Fills image's system, zones, calibration, fault log, sensors and status from a whole setup
// file; false, and image left as it was, unless size is SETUP_FILE_SIZE. The alarm and trend logs
// (not in a setup file) are not touched.
bool SetupImageFromFile(const uint8_t* bytes, size_t size, DeviceBlocks* image);

// The setup file of image: the bytes Save Setup writes.
void SetupFileFromImage(const DeviceBlocks& image, uint8_t (&bytes)[SETUP_FILE_SIZE]);
