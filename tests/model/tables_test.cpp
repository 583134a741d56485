#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/enumerations.h"
#include "model/gas_table.h"

namespace {

TEST(Enumerations, EveryTableTextByValue) {
  const struct {
    const TextTable& table;
    int count;
    const char* first;
    const char* last;
  } cases[] = {
      {MONITOR_MODE_TABLE, 4, "SCANNING", "SERVICE"},
      {MONITOR_STATE_TABLE, 5, "IDLE", "PRESSURE CHK"},
      {OPTION_STATE_TABLE, 2, "NOT INSTALLED", "INSTALLED"},
      {ALARM_STATE_TABLE, 4, "NO ALARM", "EVACUATE"},
      {AUDIBLE_ALARM_TABLE, 7, "UNUSED", "MONITOR ON"},
      {REZERO_MODE_TABLE, 2, "AUTO", "ZONE CHNG"},
      {ACK_MODE_TABLE, 2, "MANUAL", "AUTO"},
      {BAUD_TABLE, 14, "0", "250000"},
      {GAS_TABLE, 33, "R11", "NEW GAS3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.table.count, c.count);
    EXPECT_STREQ(TableText(c.table, 0), c.first);
    EXPECT_STREQ(TableText(c.table, c.count - 1), c.last);
    for (long outside : {-1L, -128L, static_cast<long>(c.count), 255L, 65535L}) {
      EXPECT_STREQ(TableText(c.table, outside), OUT_OF_TABLE_TEXT) << outside;
    }
  }
}

TEST(Enumerations, TextsOfTheFieldsNamedValues) {
  EXPECT_STREQ(MonitorModeText(MODE_HOLDING), "HOLDING");
  EXPECT_STREQ(MonitorModeText(4), "?");
  EXPECT_STREQ(MonitorStateText(STATE_WARM_UP), "WARM UP");
  EXPECT_STREQ(OptionStateText(OPTION_INSTALLED), "INSTALLED");
  EXPECT_STREQ(AlarmStateText(ALARM_SPILL), "SPILL");
  EXPECT_STREQ(AlarmStateText(7), "?");
  EXPECT_STREQ(AudibleAlarmText(AUDIBLE_EVACUATE), "EVACUATE");
  EXPECT_STREQ(AudibleAlarmText(static_cast<int8_t>(0xFF)), "?");  // a signed byte of −1
  EXPECT_STREQ(RezeroModeText(REZERO_ZONE_CHANGE), "ZONE CHNG");
  EXPECT_STREQ(AckModeText(ACK_AUTO), "AUTO");
  EXPECT_STREQ(BaudText(9), "19200");
  EXPECT_STREQ(BaudText(13), "250000");
}

TEST(Enumerations, OutOfTableTextFitsEveryFieldWidth) {
  // The narrowest field format that shows a table text is "%-6s" (AckMode).
  EXPECT_LE(std::strlen(OUT_OF_TABLE_TEXT), 6u);
  EXPECT_GT(std::strlen(OUT_OF_TABLE_TEXT), 0u);
}

TEST(GasTable, NamesByIndex) {
  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "R11"},       {2, "R22"},      {8, "NH3"},       {11, "R402B"},
               {12, "R404A"},    {21, "R508B"},   {22, "H1301"},    {23, "R408A"},
               {24, "FUTURE2"},  {29, "FUTURE7"}, {30, "NEW GAS1"}, {31, "NEW GAS2"},
               {32, "NEW GAS3"}, {33, "?"},       {40, "?"},        {-1, "?"}};
  for (const auto& c : cases) EXPECT_STREQ(GasName(c.index), c.name) << c.index;
  EXPECT_STREQ(GasName(GAS_NH3), "NH3");
  EXPECT_STREQ(GasName(GAS_FIRST_USER), "NEW GAS1");
  for (int i = 0; i < GAS_COUNT; ++i) EXPECT_LE(std::strlen(GasName(i)), 8u) << i;
}

}  // namespace
