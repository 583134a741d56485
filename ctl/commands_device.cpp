// The device commands with the frames of kvt's: Zone Hold, Release Hold, Enter and Release
// Service Mode, Set KVT clock and Ack Alarm, each the same block operations in the same order,
// with the image changed between them as kvt changes it; the zone comes from the command line
// instead of the zone chooser. A block written back is the one just read with only the
// command's fields changed (Release Hold reads the status first, as kvt has it from its poll).
// The result is the notice kvt shows.
#include <cstdio>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "link/block_transfers.h"
#include "model/clock_set.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "pc/clock.h"

namespace {

// The notice of a command that went through, or the exit code of its failed transfer.
int Finish(LinkResult result, const char* notice) {
  if (result != LINK_OK) return EXIT_LINK;
  return PrintOutput(std::string(notice) + "\n");
}

}  // namespace

int RunHold(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  if (Request(OP_READ_STATUS, ReadStatus) != LINK_OK) return EXIT_LINK;
  DeviceImage.status.setMode(MODE_HOLDING);
  DeviceImage.status.setActiveZone(static_cast<uint8_t>(options.zone - 1));
  return Finish(Request(OP_SEND_ZONE_HOLD, SendZoneHold), "HOLDING ZONE");
}

int RunRelease(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // kvt writes the status block as last read with only its mode changed: the monitor stores the
  // other bytes it receives (alarm count, active zone, options, faults) as they come.
  if (Request(OP_READ_STATUS, ReadStatus) != LINK_OK) return EXIT_LINK;
  DeviceImage.status.setMode(MODE_SCANNING);
  return Finish(Request(OP_SEND_RELEASE_HOLD, SendReleaseHold), "HOLD RELEASED");
}

int RunService(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  if (Request(OP_READ_STATUS, ReadStatus) != LINK_OK) return EXIT_LINK;
  if (options.on) {
    DeviceImage.status.setMode(MODE_SERVICE);
    DeviceImage.status.setState(STATE_IDLE);
    return Finish(Request(OP_SEND_ENTER_SERVICE, SendEnterService), "SERVICE MODE ENTERED");
  }
  DeviceImage.status.setMode(MODE_SCANNING);
  DeviceImage.status.setState(STATE_PURGING);
  return Finish(Request(OP_SEND_RELEASE_SERVICE, SendReleaseService), "SERVICE MODE RELEASED");
}

int RunClock(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // One read of the local date and time: date and time belong to the same moment.
  const pc::DateTime now = pc::Now();
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02d%02d%02d", now.year % 100, now.month, now.day);
  std::snprintf(time, sizeof time, "%02d%02d%02d", now.hour, now.minute, now.second);
  ClockSet block;
  if (!ClockSetFromTexts(date, time, &block)) {
    std::fprintf(stderr, "kvtctl: the computer's clock reads no date and time\n");
    return EXIT_USAGE;
  }
  return Finish(Request(OP_WRITE_CLOCK, [&](LinkSession& link) { return WriteClock(link, block); }),
                "KVT DATE & TIME SET");
}

int RunAck(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  const int zone = options.zone - 1;
  if (Request(OP_READ_ZONES, ReadZones) != LINK_OK) return EXIT_LINK;
  ZoneParams& z = DeviceImage.zones[zone];
  if (z.alarmState() == ALARM_NONE) {
    // kvt ends the command here without a word; sent is nothing either way.
    std::fprintf(stderr, "kvtctl: zone %d is not in alarm; nothing sent\n", options.zone);
    return EXIT_DONE;
  }
  z.setAlarmState(ALARM_NONE);
  const auto writeZone = [zone](LinkSession& link) { return WriteZone(link, zone); };
  if (Request(OP_WRITE_ZONE, writeZone) != LINK_OK) return EXIT_LINK;
  return Finish(Request(OP_READ_STATUS, ReadStatus), "ALARM ACKNOWLEGED");
}
