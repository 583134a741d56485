// kvtctl's decoder and reports under fuzzing: the input is a setup file, cut or padded with zero
// bytes to its 1870 so that every report runs. The file becomes an image (and back to the same
// bytes), and every report of show and diff is made from it: the overview and calibration texts
// and JSON, the logs and sensor readings, the differences from the built-in defaults in both
// scopes. The JSON documents must parse, the texts hold no control character but their line ends,
// and the differences of the whole file must be empty exactly when it is the defaults' file. The
// file's first bytes also stand in for the alarm and trend logs, which a setup file lacks. The
// libFuzzer target runs inputs through RunSetupReportInput.
//
// Input layout: the file, byte for byte.
#pragma once

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/log_report.h"
#include "ctl/setup_diff.h"
#include "ctl/setup_report.h"
#include "model/device_image.h"
#include "model/setup_file_codec.h"

namespace fuzz {

// What is wrong with a report: empty when it is well-formed.
inline std::string CheckText(const char* what, const std::string& text) {
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F)
      return std::string(what) + " has a control byte";
  }
  if (!text.empty() && text.back() != '\n') return std::string(what) + " does not end its line";
  return {};
}

inline std::string CheckJson(const char* what, const std::string& json) {
  if (!nlohmann::json::accept(json)) return std::string(what) + " is not a JSON document";
  return {};
}

inline std::string RunSetupReportInput(const uint8_t* bytes, size_t size) {
  uint8_t file[SETUP_FILE_SIZE] = {};
  if (size > 0) std::memcpy(file, bytes, std::min(size, SETUP_FILE_SIZE));
  const DeviceBlocks defaults = InitialDeviceImage();
  DeviceBlocks image = defaults;
  if (!SetupImageFromFile(file, sizeof file, &image)) return "a whole file was refused";
  uint8_t again[SETUP_FILE_SIZE];
  SetupFileFromImage(image, again);
  if (std::memcmp(again, file, sizeof file) != 0) return "the file did not come back";
  std::memcpy(image.alarmLog.bytes, file, sizeof image.alarmLog.bytes);
  std::memcpy(image.trendLog.bytes, file, sizeof image.trendLog.bytes);

  std::string problem;
  auto text = [&](const char* what, const std::string& t) {
    if (problem.empty()) problem = CheckText(what, t);
  };
  auto json = [&](const char* what, const std::string& j) {
    if (problem.empty()) problem = CheckJson(what, j);
  };
  text("the overview", OverviewText(image));
  json("the overview", OverviewJson(image, true));
  text("the calibration", CalibrationText(image.cal));
  text("the logs", LogsText(image.faultLog, image.alarmLog, image.zones));
  json("the logs", LogsJson(image.faultLog, image.alarmLog, image.zones));
  text("the sensors", SensorsText(image.sensors));
  json("the sensors", SensorsJson(image.sensors));
  json("the trend", TrendJson(image.trendLog, file[0] % ZONE_COUNT));
  for (DiffScope scope : {DiffScope::Setup, DiffScope::All}) {
    const std::vector<FieldDifference> differences = SetupDifferences(defaults, image, scope);
    text("the differences", DifferencesText(differences));
    json("the differences", DifferencesJson(differences));
    if (scope == DiffScope::All && problem.empty()) {
      uint8_t defaultFile[SETUP_FILE_SIZE];
      SetupFileFromImage(defaults, defaultFile);
      const bool same = std::memcmp(defaultFile, file, sizeof file) == 0;
      if (same != differences.empty()) problem = "the differences miss a changed byte";
    }
  }
  if (problem.empty() && !SetupDifferences(image, image, DiffScope::All).empty()) {
    problem = "an image differs from itself";
  }
  return problem;
}

}  // namespace fuzz
