#include "screens/device_commands.h"

#include <cstring>
#include <string>

#include "files/session_log.h"
#include "link/block_transfers.h"
#include "link/device_command_steps.h"
#include "model/clock_set.h"
#include "screens/edit_zones.h"
#include "screens/field_helpers.h"
#include "screens/session_records.h"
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

// Runs the command's steps with the zone from the chooser; true (and the command's notice shown)
// when they went through. A failed transfer has shown its own notice. The session log gets the
// command by its name (with the zone chosen) and its outcome, unless no zone was chosen.
bool RunCommand(DeviceCommand command, const char* name, DeviceCommandRun run = {}) {
  int chosen = -1;
  run.chooseZone = [&chosen] { return chosen = ChooseZone(); };
  const DeviceCommandResult result = RunDeviceCommand(command, run);
  const std::string operation =
      chosen >= 0 ? std::string(name) + " zone " + std::to_string(chosen + 1) : name;
  switch (result.outcome) {
    case COMMAND_NO_ZONE:
      return false;
    case COMMAND_NOTHING_TO_DO:
      LogSessionOperation(LinkNode(), operation, "NOTHING TO DO");
      return false;
    case COMMAND_LINK_FAILED:
      LogLinkOperation(operation, result.link);
      return false;
    case COMMAND_DONE:
      break;
  }
  LogLinkOperation(operation, LINK_OK);
  ShowCommandNotice(DeviceCommandRecipeOf(command).notice);
  return true;
}

}  // namespace

void ZoneHoldCommand() {
  if (RunCommand(COMMAND_ZONE_HOLD, "Zone Hold")) RedrawOverview();
}

// The status block goes as last read or edited: no read first.
void ReleaseHoldCommand() {
  if (RunCommand(COMMAND_RELEASE_HOLD, "Release Hold")) RedrawOverview();
}

void EnterServiceCommand() {
  if (RunCommand(COMMAND_ENTER_SERVICE, "Enter Service Mode")) DrawStatusValues();
}

void ReleaseServiceCommand() {
  if (RunCommand(COMMAND_RELEASE_SERVICE, "Release Service Mode")) DrawStatusValues();
}

void SetClockCommand() {
  char date[DATE_TIME_TEXT_SIZE] = {};
  char time[DATE_TIME_TEXT_SIZE] = {};
  DeviceCommandRun run;
  if (!ReadClockTexts(date, time) || !ClockSetFromTexts(date, time, &run.clock)) return;
  RunCommand(COMMAND_SET_CLOCK, "Set KVT clock", run);
}

void AckAlarmCommand() {
  if (RunCommand(COMMAND_ACK_ALARM, "Ack Alarm")) RedrawOverview();
}
