#include "model/clock_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ClockSetTest, TheDigitsOfTimeThenDateFromTheUnitsUp) {
  ClockSet block;
  ASSERT_TRUE(ClockSetFromTexts("031128", "090507", &block));
  const std::vector<uint8_t> expected = {7, 0, 5, 0, 9, 0, 8, 2, 1, 1, 3, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(block.bytes, block.bytes + CLOCK_SET_SIZE), expected);
}

TEST(ClockSetTest, TextsThatAreNotSixDigitsLeaveTheBlock) {
  const struct {
    const char *date, *time;
  } cases[] = {{"03112", "090507"},  {"0311280", "090507"}, {"031128", "09:507"},
               {"0311a8", "090507"}, {"031128", ""},        {"031128", "0905071"}};
  for (const auto& c : cases) {
    ClockSet block;
    block.bytes[0] = 0xEE;
    EXPECT_FALSE(ClockSetFromTexts(c.date, c.time, &block)) << c.date << " " << c.time;
    EXPECT_EQ(block.bytes[0], 0xEE);
  }
}

}  // namespace
