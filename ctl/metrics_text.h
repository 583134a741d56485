// The monitor's metrics in the Prometheus text exposition format: what `kvtctl metrics` prints
// for node_exporter's textfile collector and what a probe of an exporter answers, one writer for
// both.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/device_image.h"

// Who the samples are about: the labels that every sample carries before its own.
struct MetricsTarget {
  int node = 1;
  // The line ("tcp:10.0.0.5:4001", "/dev/ttyUSB0"), the first label, port, when not empty: the
  // textfile recipe's files need it (monitors of a fleet often share node 1, and node_exporter
  // drops samples whose name and labels another file has too). A probe leaves it empty: its
  // target's labels come from the scrape's relabelling.
  std::string port;
  // More labels after port and node (a site's own), in their order; each name passes
  // IsMetricsLabelName.
  std::vector<std::pair<std::string, std::string>> labels;
};

// The families, each as its # HELP and # TYPE gauge lines and then its samples; every sample has
// the target's labels (port when given, node, then the target's own):
//   kvt_up (1: the read succeeded), kvt_probe_duration_seconds (how long the read took);
//   kvt_monitor_info with the labels location, serial and firmware, value 1;
//   kvt_zone_concentration_ppm, kvt_zone_peak_ppm, kvt_zone_peak_timestamp_seconds (the peak's
//     time, the monitor's local time read in this machine's time zone; no sample for a zone
//     whose stamp is no date), kvt_zone_alarm_state, kvt_zone_flow_fault (1 when the zone has
//     no sample flow), kvt_zone_leak_level_ppm, kvt_zone_spill_level_ppm,
//     kvt_zone_evacuate_level_ppm, one sample per configured zone (the system's zoneCount, at
//     most 16) with the labels zone (1-based), zone_name (the zone's location in UTF-8 without
//     padding) and gas (the refrigerant's name);
//   kvt_monitor_mode, kvt_monitor_state, kvt_monitor_alarms, kvt_monitor_fault_word, one sample
//     each; kvt_monitor_fault, 0 or 1 for each fault the fault log names, with the label fault
//     ("BOX TEMP"): the bit of the fault word, byte 0 of the log's flags its low byte.
// A concentration that is not a number is written NaN, infinities +Inf and -Inf. Label values
// escape backslash, double quote and line feed.
std::string MetricsText(const DeviceBlocks& image, const MetricsTarget& target,
                        double durationSeconds);

// The answer when the read failed: kvt_up 0 and kvt_probe_duration_seconds alone.
std::string FailedReadMetricsText(const MetricsTarget& target, double durationSeconds);

// Whether name can be one of a target's own labels: a Prometheus label name ([a-zA-Z_]
// [a-zA-Z0-9_]*) that does not begin with "__" (kept for Prometheus) and is none of the names
// the samples have of their own (port, node, zone, zone_name, gas, location, serial, firmware,
// fault).
bool IsMetricsLabelName(std::string_view name);
