/*
 * Holds the global block image and finds the bytes that belong to an operation. BlockOf reduces
 * the read, write and send operations to one block each, and both the address lookup and the known
 * flags build on it. The flags start false, are set by the two marking functions and are cleared
 * together with the image by ResetDeviceImage.
 */
#include "model/device_image.h"

#include <cstring>

// The initial value is computed at compile time, so the image is already filled when other static
// initializers run.
constinit DeviceBlocks DeviceImage = InitialDeviceImage();

namespace {

// The blocks of an image, in DeviceBlocks order.
enum ImageBlock {
  IMAGE_SYSTEM,
  IMAGE_STATUS,
  IMAGE_ZONES,
  IMAGE_CAL,
  IMAGE_SENSORS,
  IMAGE_FAULT_LOG,
  IMAGE_ALARM_LOG,
  IMAGE_TREND_LOG,
  IMAGE_BLOCK_COUNT,
  IMAGE_NO_BLOCK = IMAGE_BLOCK_COUNT
};

// There is no default label, so a compiler can warn about an operation not listed; a value outside
// the enumeration ends at IMAGE_NO_BLOCK.
ImageBlock BlockOf(BlockOperation operation) {
  switch (operation) {
    case OP_READ_SYSTEM_PARAMS:
    case OP_WRITE_SYSTEM_PARAMS:
      return IMAGE_SYSTEM;
    case OP_READ_STATUS:
    case OP_SEND_RELEASE_HOLD:
    case OP_SEND_ZONE_HOLD:
    case OP_SEND_ENTER_SERVICE:
    case OP_SEND_RELEASE_SERVICE:
      return IMAGE_STATUS;
    case OP_READ_ZONES:
    case OP_WRITE_ZONES:
    case OP_WRITE_ZONE:
      return IMAGE_ZONES;
    case OP_READ_CAL_TABLE:
    case OP_WRITE_CAL_TABLE:
      return IMAGE_CAL;
    case OP_READ_SENSOR_DATA:
      return IMAGE_SENSORS;
    case OP_READ_FAULT_LOG:
      return IMAGE_FAULT_LOG;
    case OP_READ_ALARM_LOG:
      return IMAGE_ALARM_LOG;
    case OP_READ_TREND_LOG:
      return IMAGE_TREND_LOG;
    case OP_WRITE_CLOCK:
    case OP_COUNT:
      break;
  }
  return IMAGE_NO_BLOCK;
}

// Of DeviceImage, indexed by ImageBlock.
bool gKnown[IMAGE_BLOCK_COUNT] = {};

}  // namespace

void ResetDeviceImage() {
  DeviceImage = InitialDeviceImage();
  for (bool& known : gKnown) known = false;
}

BlockArea ImageBlockArea(DeviceBlocks& image, BlockOperation operation, int zone) {
  // Handled before the switch because BlockOf would give the whole zone array for a single zone.
  if (operation == OP_WRITE_ZONE) {
    if (zone < 0 || zone >= ZONE_COUNT) return {nullptr, 0};
    return {image.zones[zone].bytes, sizeof image.zones[zone].bytes};
  }
  switch (BlockOf(operation)) {
    case IMAGE_SYSTEM:
      return {image.system.bytes, sizeof image.system.bytes};
    case IMAGE_STATUS:
      return {image.status.bytes, sizeof image.status.bytes};
    case IMAGE_ZONES:
      // The records lie back to back, so one pointer and the array's size cover all zones.
      return {reinterpret_cast<uint8_t*>(image.zones), sizeof image.zones};
    case IMAGE_CAL:
      return {image.cal.bytes, sizeof image.cal.bytes};
    case IMAGE_SENSORS:
      return {image.sensors.bytes, sizeof image.sensors.bytes};
    case IMAGE_FAULT_LOG:
      return {image.faultLog.bytes, sizeof image.faultLog.bytes};
    case IMAGE_ALARM_LOG:
      return {image.alarmLog.bytes, sizeof image.alarmLog.bytes};
    case IMAGE_TREND_LOG:
      return {image.trendLog.bytes, sizeof image.trendLog.bytes};
    case IMAGE_NO_BLOCK:
      break;
  }
  return {nullptr, 0};
}

void MarkBlockKnown(BlockOperation operation) {
  const ImageBlock block = BlockOf(operation);
  // IMAGE_NO_BLOCK equals the length of gKnown, so it must not be used as an index.
  if (block != IMAGE_NO_BLOCK) gKnown[block] = true;
}

void MarkBlockKnownIfChanged(BlockOperation operation, const void* before) {
  // The whole block, also for a WriteZone.
  const BlockOperation whole = operation == OP_WRITE_ZONE ? OP_WRITE_ZONES : operation;
  // OP_WRITE_ZONE with its default zone 0 would compare the first record alone and miss a change
  // in zone 5. The caller's copy must therefore hold area.length bytes.
  const BlockArea area = ImageBlockArea(DeviceImage, whole);
  // Equal bytes leave the flag as it is; a block already known stays known.
  if (area.data && std::memcmp(area.data, before, area.length) != 0) MarkBlockKnown(operation);
}

bool BlockKnown(BlockOperation operation) {
  const ImageBlock block = BlockOf(operation);
  return block != IMAGE_NO_BLOCK && gKnown[block];
}
