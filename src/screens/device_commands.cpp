#include "screens/device_commands.h"

#include <cstring>

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "screens/edit_zones.h"
#include "screens/field_helpers.h"
#include "screens/status_overview.h"
#include "tui/datetime/date_format.h"

namespace {

constexpr int kClockTextLength = 6;  // yymmdd, HHMMSS

bool IsSixDigits(const char* text) {
  for (int i = 0; i < kClockTextLength; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text[kClockTextLength] == '\0';
}

// Today's date as yymmdd and the time now as HHMMSS, read one after the other. The date is read
// once more after the time: when midnight came between the two reads, the time is read again, so
// that date and time belong to the same day. false when the clock gives no such texts.
bool ReadClockTexts(char* date, char* time) {
  char dateAfter[DATE_TIME_TEXT_SIZE] = {};
  if (DateString(date, DATE_STYLE_YYMMDD) != FORMAT_OK) return false;
  if (TimeString(time, TIME_STYLE_HHMMSS) != FORMAT_OK) return false;
  if (DateString(dateAfter, DATE_STYLE_YYMMDD) != FORMAT_OK) return false;
  if (std::strcmp(date, dateAfter) != 0) {
    std::strcpy(date, dateAfter);
    if (TimeString(time, TIME_STYLE_HHMMSS) != FORMAT_OK) return false;
  }
  return IsSixDigits(date) && IsSixDigits(time);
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
  if (!ReadClockTexts(date, time)) return;
  // A DigitStamp: the time's digits from the seconds units up, then the date's from the day
  // units up. The two bytes after the stamp carry nothing (zeros).
  ClockSet block;
  for (int i = 0; i < kClockTextLength; ++i) {
    block.bytes[i] = static_cast<uint8_t>(time[kClockTextLength - 1 - i] - '0');
    block.bytes[kClockTextLength + i] = static_cast<uint8_t>(date[kClockTextLength - 1 - i] - '0');
  }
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
