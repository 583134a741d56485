#include "link/device_command_steps.h"

#include <iterator>

#include "link/block_transfers.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "model/enumerations.h"

namespace {

using Arguments = DeviceCommandArguments;

bool HoldZone(const Arguments& a) {
  DeviceImage.status.setMode(MODE_HOLDING);
  DeviceImage.status.setActiveZone(static_cast<uint8_t>(a.zone));
  return true;
}

bool BackToScanning(const Arguments&) {
  DeviceImage.status.setMode(MODE_SCANNING);
  return true;
}

bool IntoService(const Arguments&) {
  DeviceImage.status.setMode(MODE_SERVICE);
  DeviceImage.status.setState(STATE_IDLE);
  return true;
}

bool OutOfService(const Arguments&) {
  DeviceImage.status.setMode(MODE_SCANNING);
  DeviceImage.status.setState(STATE_PURGING);
  return true;
}

// A zone in alarm gets its alarm cleared; one that is not has nothing to acknowledge.
bool ClearAlarm(const Arguments& a) {
  ZoneParams& zone = DeviceImage.zones[a.zone];
  if (zone.alarmState() == ALARM_NONE) return false;
  zone.setAlarmState(ALARM_NONE);
  return true;
}

LinkResult ReadStatusStep(LinkSession& link, const Arguments&) { return ReadStatus(link); }
LinkResult ReadZonesStep(LinkSession& link, const Arguments&) { return ReadZones(link); }
LinkResult WriteZoneStep(LinkSession& link, const Arguments& a) { return WriteZone(link, a.zone); }
LinkResult SendZoneHoldStep(LinkSession& link, const Arguments&) { return SendZoneHold(link); }
LinkResult SendReleaseHoldStep(LinkSession& link, const Arguments&) {
  return SendReleaseHold(link);
}
LinkResult SendEnterServiceStep(LinkSession& link, const Arguments&) {
  return SendEnterService(link);
}
LinkResult SendReleaseServiceStep(LinkSession& link, const Arguments&) {
  return SendReleaseService(link);
}
LinkResult WriteClockStep(LinkSession& link, const Arguments& a) {
  return WriteClock(link, a.clock);
}

constexpr DeviceCommandStep kReadStatus = {GETTING_STATUS_WORDS, OP_READ_STATUS, nullptr,
                                           ReadStatusStep, false};

constexpr DeviceCommandStep kZoneHold[] = {
    kReadStatus,
    {"SENDING ZONE HOLD ........", OP_SEND_ZONE_HOLD, HoldZone, SendZoneHoldStep, false},
};

constexpr DeviceCommandStep kReleaseHold[] = {
    {GETTING_STATUS_WORDS, OP_READ_STATUS, nullptr, ReadStatusStep, true},
    {"SENDING HOLD RELEASE .....", OP_SEND_RELEASE_HOLD, BackToScanning, SendReleaseHoldStep,
     false},
};

constexpr DeviceCommandStep kEnterService[] = {
    kReadStatus,
    {"SENDING SERVICE MODE .....", OP_SEND_ENTER_SERVICE, IntoService, SendEnterServiceStep,
     false},
};

constexpr DeviceCommandStep kReleaseService[] = {
    kReadStatus,
    {"SENDING SERVICE RELEASE ..", OP_SEND_RELEASE_SERVICE, OutOfService, SendReleaseServiceStep,
     false},
};

constexpr DeviceCommandStep kSetClock[] = {
    {"SENDING DATE & TIME ......", OP_WRITE_CLOCK, nullptr, WriteClockStep, false},
};

// The zones are read before the choice, so that it is made on the monitor's alarms.
constexpr DeviceCommandStep kAckAlarm[] = {
    {GETTING_ZONES_WORDS, OP_READ_ZONES, nullptr, ReadZonesStep, false},
    {SENDING_ZONES_WORDS, OP_WRITE_ZONE, ClearAlarm, WriteZoneStep, false},
    kReadStatus,
};

// In the order of DeviceCommand.
const DeviceCommandRecipe kRecipes[] = {
    {kZoneHold, 0, "HOLDING ZONE"},
    {kReleaseHold, -1, "HOLD RELEASED"},
    {kEnterService, -1, "SERVICE MODE ENTERED"},
    {kReleaseService, -1, "SERVICE MODE RELEASED"},
    {kSetClock, -1, "KVT DATE & TIME SET"},
    {kAckAlarm, 1, "ALARM ACKNOWLEGED"},
};
static_assert(std::size(kRecipes) == COMMAND_ACK_ALARM + 1);

bool IsZoneIndex(int zone) { return zone >= 0 && zone < ZONE_COUNT; }

}  // namespace

const DeviceCommandRecipe& DeviceCommandRecipeOf(DeviceCommand command) {
  return kRecipes[command];
}

DeviceCommandResult RunDeviceCommand(DeviceCommand command, const DeviceCommandRun& run) {
  const DeviceCommandRecipe& recipe = DeviceCommandRecipeOf(command);
  DeviceCommandArguments arguments;
  arguments.clock = run.clock;
  for (size_t i = 0; i < recipe.steps.size(); ++i) {
    const DeviceCommandStep& step = recipe.steps[i];
    if (static_cast<int>(i) == recipe.zoneChosenBefore) {
      arguments.zone = run.chooseZone ? run.chooseZone() : -1;
      if (!IsZoneIndex(arguments.zone)) return {COMMAND_NO_ZONE, LINK_OK};
    }
    if (step.onlyWhenStatusReadFirst && !run.readStatusFirst) continue;
    if (step.prepare && !step.prepare(arguments)) return {COMMAND_NOTHING_TO_DO, LINK_OK};
    const auto operation = [&](LinkSession& link) { return step.operation(link, arguments); };
    const LinkResult result = run.request ? run.request(step.block, operation)
                                          : operation(run.link ? *run.link : KvtLink());
    if (result != LINK_OK) return {COMMAND_LINK_FAILED, result};
  }
  return {COMMAND_DONE, LINK_OK};
}

const char* DeviceCommandProgress(BlockOperation block) {
  for (const DeviceCommandRecipe& recipe : kRecipes) {
    for (const DeviceCommandStep& step : recipe.steps) {
      if (step.block == block) return step.message;
    }
  }
  return nullptr;
}
