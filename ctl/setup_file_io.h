// Setup files for kvtctl: read and checked whole (SetupImageFromFile), written whole as Save
// Setup writes them (SetupFileFromImage, WriteWholeFile).
#pragma once

#include <string>

#include "model/device_image.h"

// Reads the setup file at path into image (its six blocks; the rest as it was). EXIT_DONE, or
// EXIT_FILE with the reason on standard error: the system's, or that the file is not the 1870
// bytes of a setup file.
int ReadSetupFile(const std::string& path, DeviceBlocks* image);
// Writes the setup file of image under path; an existing file only when replace is set.
int WriteSetupFile(const std::string& path, const DeviceBlocks& image, bool replace);
