// The `metrics` command's output: the monitor's status and zones in the Prometheus text
// exposition format, one gauge family per value, for node_exporter's textfile collector.
#pragma once

#include <string>

#include "model/device_image.h"

// The families, each as its # HELP and # TYPE gauge lines and then its samples:
//   kvt_zone_concentration_ppm, kvt_zone_peak_ppm, kvt_zone_alarm_state, kvt_zone_flow_fault
//     (1 when the zone has no sample flow), one sample per configured zone (the system's
//     zoneCount, at most 16) with the labels node, zone (1-based), zone_name (the zone's
//     location in UTF-8 without padding) and gas (the refrigerant's name);
//   kvt_monitor_mode, kvt_monitor_state, kvt_monitor_alarms, kvt_monitor_fault_word, one sample
//     each with the label node.
// A port that is not empty ("tcp:10.0.0.5:4001", "/dev/ttyUSB0") is the first label of every
// sample, port: monitors of a fleet often share node 1, and node_exporter drops samples whose
// name and labels another file has too.
// A concentration that is not a number is written NaN, infinities +Inf and -Inf. Label values
// escape backslash, double quote and line feed.
std::string MetricsText(const DeviceBlocks& image, int node, const std::string& port = {});
