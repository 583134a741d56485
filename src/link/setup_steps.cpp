#include "link/setup_steps.h"

#include <iterator>

#include "link/block_transfers.h"

namespace {

constexpr SetupStep kGetSteps[] = {
    {GETTING_STATUS_WORDS, ReadStatus, OP_READ_STATUS, 0},
    {"GETTING SYSTEM DATA ....", ReadSystemParams, OP_READ_SYSTEM_PARAMS, 1000},
    {GETTING_ZONES_WORDS, ReadZones, OP_READ_ZONES, 1000},
    {"GETTING CAL DATA .......", ReadCalTable, OP_READ_CAL_TABLE, 1000},
    {"GETTING FAULT LOG ......", ReadFaultLog, OP_READ_FAULT_LOG, 1000},
    {"GETTING SENSOR DATA.....", ReadSensorData, OP_READ_SENSOR_DATA, 1000},
    {"GETTING ALARM LOG.......", ReadAlarmLog, OP_READ_ALARM_LOG, 1000},
};

constexpr SetupStep kSendSteps[] = {
    {"SENDING SYSTEM DATA .....", WriteSystemParams, OP_WRITE_SYSTEM_PARAMS, 0},
    {"SENDING CAL DATA ........", WriteCalTable, OP_WRITE_CAL_TABLE, 1000},
    {SENDING_ZONES_WORDS, WriteZones, OP_WRITE_ZONES, 1000},
};

}  // namespace

std::span<const SetupStep> GetSetupSteps() { return kGetSteps; }

std::span<const SetupStep> SetupFileSteps() {
  static_assert(kGetSteps[std::size(kGetSteps) - 1].block == OP_READ_ALARM_LOG);
  return std::span<const SetupStep>(kGetSteps).first(std::size(kGetSteps) - 1);
}

std::span<const SetupStep> SendSetupSteps() { return kSendSteps; }
