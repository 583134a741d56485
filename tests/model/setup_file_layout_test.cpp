#include "model/setup_file_layout.h"

#include <gtest/gtest.h>

#include "model/device_image.h"

// Each block of a setup file names the block map's read of it, which finds the block in the
// image at its full length.
TEST(SetupFileLayout, EveryEntryNamesItsBlockInTheImage) {
  DeviceBlocks image{};
  const uint8_t* expected[] = {image.system.bytes, image.zones[0].bytes, image.cal.bytes,
                               image.faultLog.bytes, image.sensors.bytes, image.status.bytes};
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    SCOPED_TRACE(entry.block);
    EXPECT_EQ(BLOCK_MAP[entry.readOperation].length, entry.length);
    const BlockArea area = ImageBlockArea(image, entry.readOperation);
    EXPECT_EQ(area.data, expected[entry.block]);
    EXPECT_EQ(area.length, entry.length);
  }
}
