#include "screens/device_commands.h"

#include <cstring>

#include "link/block_transfers.h"
#include "model/clock_set.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "screens/edit_zones.h"
#include "screens/field_helpers.h"
#include "screens/status_overview.h"
#include "tui/datetime/date_format.h"

namespace {

// Today's date as yymmdd and the time now as HHMMSS, read one after the other. The date is read
// once more after the time: when midnight came between the two reads, the time is read again, so
// that date and time belong to the same day. false when the clock gives no texts.
bool ReadClockTexts(char* date, char* time) {
  char dateAfter[DATE_TIME_TEXT_SIZE] = {};
  if (DateString(date, DATE_STYLE_YYMMDD) != FORMAT_OK) return false;
  if (TimeString(time, TIME_STYLE_HHMMSS) != FORMAT_OK) return false;
  if (DateString(dateAfter, DATE_STYLE_YYMMDD) != FORMAT_OK) return false;
  if (std::strcmp(date, dateAfter) != 0) {
    std::strcpy(date, dateAfter);
    if (TimeString(time, TIME_STYLE_HHMMSS) != FORMAT_OK) return false;
  }
  return true;
}

void RedrawOverview() {
  DrawZoneTable();
  DrawStatusValues();
}

}  // namespace

void ZoneHoldCommand() {
  const int zone = ChooseZone();
  if (zone < 0) return;
  if (ReadStatus() != LINK_OK) return;
  DeviceImage.status.setMode(MODE_HOLDING);
  DeviceImage.status.setActiveZone(static_cast<uint8_t>(zone));
  if (SendZoneHold() != LINK_OK) return;
  ShowCommandNotice("HOLDING ZONE");
  RedrawOverview();
}

void ReleaseHoldCommand() {
  DeviceImage.status.setMode(MODE_SCANNING);
  if (SendReleaseHold() != LINK_OK) return;
  ShowCommandNotice("HOLD RELEASED");
  RedrawOverview();
}

void EnterServiceCommand() {
  if (ReadStatus() != LINK_OK) return;
  DeviceImage.status.setMode(MODE_SERVICE);
  DeviceImage.status.setState(STATE_IDLE);
  if (SendEnterService() != LINK_OK) return;
  ShowCommandNotice("SERVICE MODE ENTERED");
  DrawStatusValues();
}

void ReleaseServiceCommand() {
  if (ReadStatus() != LINK_OK) return;
  DeviceImage.status.setMode(MODE_SCANNING);
  DeviceImage.status.setState(STATE_PURGING);
  if (SendReleaseService() != LINK_OK) return;
  ShowCommandNotice("SERVICE MODE RELEASED");
  DrawStatusValues();
}

void SetClockCommand() {
  char date[DATE_TIME_TEXT_SIZE] = {};
  char time[DATE_TIME_TEXT_SIZE] = {};
  ClockSet block;
  if (!ReadClockTexts(date, time) || !ClockSetFromTexts(date, time, &block)) return;
  if (WriteClock(block) != LINK_OK) return;
  ShowCommandNotice("KVT DATE & TIME SET");
}

void AckAlarmCommand() {
  if (ReadZones() != LINK_OK) return;
  const int zone = ChooseZone();
  if (zone < 0) return;
  ZoneParams& z = DeviceImage.zones[zone];
  if (z.alarmState() == ALARM_NONE) return;
  z.setAlarmState(ALARM_NONE);
  if (WriteZone(zone) != LINK_OK) return;
  if (ReadStatus() != LINK_OK) return;
  ShowCommandNotice("ALARM ACKNOWLEGED");
  RedrawOverview();
}
