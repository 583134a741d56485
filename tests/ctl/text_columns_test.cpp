#include "ctl/text_columns.h"

#include <gtest/gtest.h>

namespace {

TEST(TextColumns, CountsUtf8Characters) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("COLD ROOM"), 9u);
  EXPECT_EQ(Utf8Length("K\xC3\x9CHLRAUM \xE2\x96\x91"), 10u);  // KÜHLRAUM ░
}

TEST(TextColumns, PadsEachColumnToItsWidestCell) {
  EXPECT_EQ(AlignedColumns({{"NODE", "LOCATION", "ZONES"},
                            {"1", "K\xC3\x9CHLRAUM", "16"},
                            {"247", "", "4"},
                            {"12"}}),
            "NODE  LOCATION  ZONES\n"
            "1     K\xC3\x9CHLRAUM  16\n"
            "247             4\n"
            "12\n");
  EXPECT_EQ(AlignedColumns({}), "");
}

}  // namespace
