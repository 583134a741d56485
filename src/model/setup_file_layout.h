// The layout of a setup file (".cfg"): 1870 bytes, the raw images of six blocks one after the
// other, with no header, length field or checksum.
#pragma once

#include <cstddef>

#include "model/block_map.h"
#include "model/blocks.h"

enum SetupFileBlock {
  SETUP_SYSTEM_PARAMS,
  SETUP_ZONES,
  SETUP_CAL_TABLE,
  SETUP_FAULT_LOG,
  SETUP_SENSOR_DATA,
  SETUP_STATUS,
  SETUP_BLOCK_COUNT
};

struct SetupFileEntry {
  SetupFileBlock block;
  size_t offset;
  size_t length;
  BlockOperation readOperation;  // the block's read in the block map: where it lies in an image
};

// In file order.
inline constexpr SetupFileEntry SETUP_FILE_LAYOUT[SETUP_BLOCK_COUNT] = {
    {SETUP_SYSTEM_PARAMS, 0, SYSTEM_PARAMS_SIZE, OP_READ_SYSTEM_PARAMS},
    {SETUP_ZONES, 54, ZONES_SIZE, OP_READ_ZONES},
    {SETUP_CAL_TABLE, 1302, CAL_TABLE_SIZE, OP_READ_CAL_TABLE},
    {SETUP_FAULT_LOG, 1476, FAULT_LOG_SIZE, OP_READ_FAULT_LOG},
    {SETUP_SENSOR_DATA, 1778, SENSOR_DATA_SIZE, OP_READ_SENSOR_DATA},
    {SETUP_STATUS, 1860, STATUS_BLOCK_SIZE, OP_READ_STATUS},
};

inline constexpr size_t SETUP_FILE_SIZE = 1870;

static_assert(SETUP_FILE_LAYOUT[SETUP_STATUS].offset + SETUP_FILE_LAYOUT[SETUP_STATUS].length ==
              SETUP_FILE_SIZE);

static_assert(
    [] {
      size_t offset = 0;
      for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
        if (entry.offset != offset) return false;
        offset += entry.length;
      }
      return true;
    }(),
    "setup file blocks follow each other without gaps");

static_assert(
    [] {
      for (int i = 0; i < SETUP_BLOCK_COUNT; ++i) {
        const SetupFileEntry& entry = SETUP_FILE_LAYOUT[i];
        if (entry.block != i) return false;
      }
      return true;
    }(),
    "entries in the order of their blocks");
