// The `scan` command's output: the nodes that answered, with what their system block says.
#pragma once

#include <string>
#include <vector>

struct ScanAnswer {
  int node;              // the slave address that answered
  std::string location;  // the system block's location as the model gives it (code page 437)
  float revision;        // firmwareRevision
  int zoneCount;
};

// A heading line (NODE, LOCATION, REVISION, ZONES) and a line per answer in aligned columns: the
// location in UTF-8 without its padding, the revision with two decimals as the overview shows it.
// Only the heading when no node answered.
std::string ScanText(const std::vector<ScanAnswer>& answers);
// {"nodes":[{"nodeAddress","location","firmwareRevision","zoneCount"}, …]}, the members named
// as the system block's accessors; a revision that is not a number as null.
std::string ScanJson(const std::vector<ScanAnswer>& answers);
