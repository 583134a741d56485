// The device commands as block operations: Zone Hold, Release Hold, Enter and Release Service
// Mode, Set clock and Ack Alarm, each the operations in their order, the change each makes in the
// image before it, the words the progress shows while it runs and the notice that tells the
// command went through. The full-screen program runs them from its menus with the zone from its
// chooser; kvtctl runs the same steps with the zone of its command line and sends the same
// frames.
#pragma once

#include <functional>
#include <span>

#include "link/link_result.h"
#include "link/link_session.h"
#include "model/block_map.h"
#include "model/blocks.h"

enum DeviceCommand {
  COMMAND_ZONE_HOLD,
  COMMAND_RELEASE_HOLD,
  COMMAND_ENTER_SERVICE,
  COMMAND_RELEASE_SERVICE,
  COMMAND_SET_CLOCK,
  COMMAND_ACK_ALARM,
};

// What the steps of a command take: the zone index 0–15 (Zone Hold, Ack Alarm) and the block of
// Set clock.
struct DeviceCommandArguments {
  int zone = 0;
  ClockSet clock{};
};

struct DeviceCommandStep {
  const char* message;   // the progress words while it runs
  BlockOperation block;  // the operation in the block map
  // Changes the image for the operation just before it; false ends the command there with
  // nothing more sent (Ack Alarm on a zone that is not in alarm). nullptr: no change.
  bool (*prepare)(const DeviceCommandArguments& arguments);
  LinkResult (*operation)(LinkSession& link, const DeviceCommandArguments& arguments);
  // Run only when the caller asks for the status to be read first (Release Hold: the full-screen
  // program writes the status block as it last read it, kvtctl has read none).
  bool onlyWhenStatusReadFirst;
};

struct DeviceCommandRecipe {
  std::span<const DeviceCommandStep> steps;
  int zoneChosenBefore;  // the index of the step that first needs the zone; -1: no zone
  const char* notice;    // "HOLDING ZONE"
};

const DeviceCommandRecipe& DeviceCommandRecipeOf(DeviceCommand command);

// How one run of a recipe goes.
struct DeviceCommandRun {
  // The zone index 0–15, asked once, just before the step that needs it; any other value ends the
  // command there with nothing more sent (Escape at the chooser).
  std::function<int()> chooseZone;
  ClockSet clock{};              // Set clock's block
  bool readStatusFirst = false;  // the steps of onlyWhenStatusReadFirst run too
  // The session the operations run on when request is empty; nullptr: kvt's own (KvtLink()).
  LinkSession* link = nullptr;
  // Runs one step's operation (kvtctl: a request of its session, with its pause and progress);
  // empty: the operation is called as it is, on link.
  std::function<LinkResult(BlockOperation, const std::function<LinkResult(LinkSession&)>&)>
      request;
};

enum DeviceCommandOutcome {
  COMMAND_DONE,            // every step went through: the recipe's notice is due
  COMMAND_LINK_FAILED,     // a transfer failed (and reported itself); the later steps not run
  COMMAND_NO_ZONE,         // no zone was chosen; nothing more sent
  COMMAND_NOTHING_TO_DO,   // a step found nothing to change (no alarm to acknowledge)
};

struct DeviceCommandResult {
  DeviceCommandOutcome outcome;
  LinkResult link;  // the failed transfer's result; LINK_OK otherwise
};

// Runs the command's steps in order until one fails or finds nothing to do. The image keeps what
// a step changed before a failed write.
DeviceCommandResult RunDeviceCommand(DeviceCommand command, const DeviceCommandRun& run);

// The progress words of a block operation of the device commands; nullptr for one no command
// has.
const char* DeviceCommandProgress(BlockOperation block);
