// The `scan` command's output: the nodes that answered, with what their system block says.
#pragma once

#include <string>
#include <vector>

struct ScanAnswer {
  int node;              // the slave address that answered
  std::string location;  // the system block's location as the model gives it (code page 437)
  float revision;        // firmwareRevision
  int zoneCount;
  // Why the system block of a node that answered the status read could not be read ("TIME OUT
  // ERROR"); empty when it was. The fields above are then not known.
  std::string error;
};

// A heading line (NODE, LOCATION, REVISION, ZONES) and a line per answer in aligned columns: the
// location in UTF-8 without its padding, the revision with two decimals as the overview shows it.
// A node whose system block could not be read has its error in the location's column and "-"
// for the others. Only the heading when no node answered.
std::string ScanText(const std::vector<ScanAnswer>& answers);
// {"nodes":[{"nodeAddress","location","firmwareRevision","zoneCount"}, …]}, the members named
// as the system block's accessors; a revision that is not a number as null; a node whose system
// block could not be read as {"nodeAddress","error"}.
std::string ScanJson(const std::vector<ScanAnswer>& answers);
