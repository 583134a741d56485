// The device commands with the frames of kvt's: Zone Hold, Release Hold, Enter and Release
// Service Mode, Set KVT clock and Ack Alarm run the steps kvt runs (link/device_command_steps.h),
// each a request of the session; the zone comes from the command line instead of the zone
// chooser. A block written back is the one just read with only the command's fields changed
// (Release Hold reads the status first, as kvt has it from its poll). The result is the notice
// kvt shows.
#include <cstdio>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "link/device_command_steps.h"
#include "model/clock_set.h"
#include "pc/clock.h"

namespace {

// Opens the session and runs the command's steps with the zone of the command line: the notice
// of a command that went through, or the exit code of its failed transfer.
int RunCommandSteps(const CtlOptions& options, DeviceCommand command, DeviceCommandRun run) {
  run.chooseZone = [&options] { return options.zone - 1; };
  run.request = [](BlockOperation block,
                   const std::function<LinkResult(LinkSession&)>& operation) {
    return Request(block, operation);
  };
  switch (RunDeviceCommand(command, run).outcome) {
    case COMMAND_DONE:
      return PrintOutput(std::string(DeviceCommandRecipeOf(command).notice) + "\n");
    case COMMAND_NOTHING_TO_DO:
      // kvt ends the command here without a word; sent is nothing either way.
      std::fprintf(stderr, "kvtctl: zone %d is not in alarm; nothing sent\n", options.zone);
      return EXIT_DONE;
    case COMMAND_NO_ZONE:
      return EXIT_USAGE;
    case COMMAND_LINK_FAILED:
      break;
  }
  return EXIT_LINK;
}

int RunStepsInSession(const CtlOptions& options, DeviceCommand command,
                      DeviceCommandRun run = {}) {
  if (int code = OpenSession(options)) return code;
  return RunCommandSteps(options, command, std::move(run));
}

}  // namespace

int RunHold(const CtlOptions& options) {
  return RunStepsInSession(options, COMMAND_ZONE_HOLD);
}

int RunRelease(const CtlOptions& options) {
  // kvt writes the status block as last read with only its mode changed: the monitor stores the
  // other bytes it receives (alarm count, active zone, options, faults) as they come.
  DeviceCommandRun run;
  run.readStatusFirst = true;
  return RunStepsInSession(options, COMMAND_RELEASE_HOLD, run);
}

int RunService(const CtlOptions& options) {
  return RunStepsInSession(options, options.on ? COMMAND_ENTER_SERVICE : COMMAND_RELEASE_SERVICE);
}

int RunClock(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // One read of the local date and time: date and time belong to the same moment.
  const pc::DateTime now = pc::Now();
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02d%02d%02d", now.year % 100, now.month, now.day);
  std::snprintf(time, sizeof time, "%02d%02d%02d", now.hour, now.minute, now.second);
  DeviceCommandRun run;
  if (!ClockSetFromTexts(date, time, &run.clock)) {
    std::fprintf(stderr, "kvtctl: the computer's clock reads no date and time\n");
    return EXIT_USAGE;
  }
  return RunCommandSteps(options, COMMAND_SET_CLOCK, run);
}

int RunAck(const CtlOptions& options) { return RunStepsInSession(options, COMMAND_ACK_ALARM); }
