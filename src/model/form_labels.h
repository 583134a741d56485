// The labels of the edit windows that name block fields: the zone parameters window and the
// calibration window. The block field tables (model/block_fields.h) name the fields by them.
#pragma once

enum ZoneFormItem {
  ZONE_ITEM_LOCATION,
  ZONE_ITEM_REFRIGERANT,
  ZONE_ITEM_ZONE_TEMP,
  ZONE_ITEM_CURRENT_PPM,
  ZONE_ITEM_PEAK_PPM,
  ZONE_ITEM_PEAK_TIME,
  ZONE_ITEM_RESET_PEAK,
  ZONE_ITEM_DISTANCE,
  ZONE_ITEM_LOG_INTERVAL,
  ZONE_ITEM_LEAK_LEVEL,
  ZONE_ITEM_SPILL_LEVEL,
  ZONE_ITEM_EVAC_LEVEL,
  ZONE_ITEM_COUNT
};

inline constexpr const char* ZONE_FORM_LABELS[ZONE_ITEM_COUNT] = {
    "    LOCATION", " REFRIGERANT", " degC @ ZONE", " CURRENT PPM", "    PEAK PPM", "   PEAK TIME",
    "  RESET PEAK", "    DISTANCE", "LOG INTERVAL", "  LEAK LEVEL", " SPILL LEVEL", "  EVAC LEVEL"};

enum CalFormItem {
  CAL_ITEM_REFRIGERANT,
  CAL_ITEM_CAL_FACTOR,
  CAL_ITEM_GAS_NAME,
  CAL_ITEM_CURVE,
  CAL_ITEM_COUNT
};

// The calibration window's title on its top frame line.
inline constexpr char CAL_WINDOW_TITLE[] = "CAL DATA";

inline constexpr const char* CAL_FORM_LABELS[CAL_ITEM_COUNT] = {" REFRIGERANT", "  CAL FACTOR",
                                                                "    GAS NAME", "       CURVE"};
