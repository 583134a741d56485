#include "model/device_image.h"

constinit DeviceBlocks DeviceImage = InitialDeviceImage();

void ResetDeviceImage() { DeviceImage = InitialDeviceImage(); }

BlockArea ImageBlockArea(DeviceBlocks& image, BlockOperation operation, int zone) {
  switch (operation) {
    case OP_READ_SYSTEM_PARAMS:
    case OP_WRITE_SYSTEM_PARAMS:
      return {image.system.bytes, sizeof image.system.bytes};
    case OP_READ_STATUS:
    case OP_SEND_RELEASE_HOLD:
    case OP_SEND_ZONE_HOLD:
    case OP_SEND_ENTER_SERVICE:
    case OP_SEND_RELEASE_SERVICE:
      return {image.status.bytes, sizeof image.status.bytes};
    case OP_READ_ZONES:
    case OP_WRITE_ZONES:
      return {reinterpret_cast<uint8_t*>(image.zones), sizeof image.zones};
    case OP_WRITE_ZONE:
      if (zone < 0 || zone >= ZONE_COUNT) return {nullptr, 0};
      return {image.zones[zone].bytes, sizeof image.zones[zone].bytes};
    case OP_READ_CAL_TABLE:
    case OP_WRITE_CAL_TABLE:
      return {image.cal.bytes, sizeof image.cal.bytes};
    case OP_READ_SENSOR_DATA:
      return {image.sensors.bytes, sizeof image.sensors.bytes};
    case OP_READ_FAULT_LOG:
      return {image.faultLog.bytes, sizeof image.faultLog.bytes};
    case OP_READ_ALARM_LOG:
      return {image.alarmLog.bytes, sizeof image.alarmLog.bytes};
    case OP_READ_TREND_LOG:
      return {image.trendLog.bytes, sizeof image.trendLog.bytes};
    case OP_WRITE_CLOCK:
    case OP_COUNT:
      break;
  }
  return {nullptr, 0};
}
