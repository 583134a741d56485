// The steps of Get Setup and Send Setup: the block operations in their order, each with the words
// the progress shows while it runs and the wait before it. The full-screen program runs them in
// its progress window; kvtctl runs the same operations in the same order.
#pragma once

#include <span>

#include "link/link_result.h"
#include "link/link_session.h"
#include "model/block_map.h"

// The words of the steps that the device commands take too.
inline constexpr char GETTING_STATUS_WORDS[] = "GETTING STATUS DATA ....";
inline constexpr char GETTING_ZONES_WORDS[] = "GETTING ZONE DATA ......";
inline constexpr char SENDING_ZONES_WORDS[] = "SENDING ZONE DATA........";

struct SetupStep {
  const char* message;
  LinkResult (*operation)(LinkSession& session);  // on the session it runs on
  BlockOperation block;  // the operation in the block map
  int waitMs;            // before the operation, with the message already shown
};

// Get Setup: status, system, zones, calibration, fault log, sensor data, alarm log.
std::span<const SetupStep> GetSetupSteps();
// The steps of Get Setup that read the blocks a setup file holds: all but the last (the alarm
// log is not in the file).
std::span<const SetupStep> SetupFileSteps();
// Send Setup: system, calibration, zones.
std::span<const SetupStep> SendSetupSteps();
