#include "model/gas_table.h"

namespace {

const char* const kGasNames[GAS_COUNT] = {
    "R11",     "R12",     "R22",      "R23",      "R113",    "R114",    "R123",
    "R124",    "NH3",     "R401A",    "R402A",    "R402B",   "R404A",   "R407A",
    "R407C",   "R409A",   "R410A",    "R500",     "R502",    "R503",    "R507",
    "R508B",   "H1301",   "R408A",    "FUTURE2",  "FUTURE3", "FUTURE4", "FUTURE5",
    "FUTURE6", "FUTURE7", "NEW GAS1", "NEW GAS2", "NEW GAS3"};

}  // namespace

const TextTable GAS_TABLE = {kGasNames, GAS_COUNT};
