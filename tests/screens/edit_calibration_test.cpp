#include "screens/edit_calibration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "tui/screen/color_scheme.h"

namespace {

using namespace edit_test;
using link_test::Attribute;
using link_test::ReadRequest;
using link_test::ReadResponse;
using link_test::TextWatch;
using link_test::WriteRequest;
using link_test::WriteResponse;

constexpr size_t kCalWriteSize = 6 + 1 + CAL_TABLE_SIZE + 2;
constexpr size_t kStatusReadSize = 8;
constexpr int kFactorRow = 10, kValueCol = 34;

class EditCalibrationTest : public EditScreenTest {
 protected:
  void SetUp() override {
    EditScreenTest::SetUp();
    // Every factor, curve and name its own value, which the write must carry as it is.
    for (int gas = 0; gas < CAL_FACTOR_COUNT; ++gas) {
      DeviceImage.cal.setCalFactor(gas, 0.5f + 0.01f * static_cast<float>(gas));
    }
    DeviceImage.cal.setCalFactor(GAS_NH3, 1.0f);
    for (int user = 0; user < USER_GAS_COUNT; ++user) {
      DeviceImage.cal.setUserGasCurve(user, static_cast<uint8_t>(3 + user));
      DeviceImage.cal.setUserGasName(user, "GAS " + std::to_string(user));
    }
  }

  void RunCalibration(KeyScript& keys, const std::string& answer) {
    keys.Wait(300).Type(answer);
    EditCalibrationCommand();
  }

  TextWatch question{4, 25, "  DOWNLOAD CHANGES TO KVT?"};
  TextWatch updated{9, 31, "KVT CAL DATA UPDATED"};
};

TEST_F(EditCalibrationTest, WindowShowsTheStartUpGas) {
  std::vector<std::string> rows;
  probe::At(150, [&] {
    for (int row = 8; row <= 13; ++row) rows.push_back(Text(row, 20, 28));
  });
  KeyScript keys;
  keys.Escape();
  EditCalibrationCommand();
  const char* const kExpected[] = {
      "\xDA\xC4\xC4\xC4\xC4"
      "CAL DATA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3 REFRIGERANT NH3          \xB3",
      "\xB3  CAL FACTOR 1.0000       \xB3",
      "\xB3    GAS NAME              \xB3",
      "\xB3       CURVE              \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xD9",
  };
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], kExpected[i]) << "row " << 8 + i;
  EXPECT_EQ(question.appearances, 0) << "leaving at once asks nothing";
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditCalibrationTest, FactorsOutsideTheRangeLeaveTheOldOne) {
  const struct {
    const char* typed;
    float factor;
  } kCases[] = {
      {"2.5", 1.0f}, {"0.05", 1.0f}, {"0.1", 0.1f}, {"1.9999", 1.9999f}, {"0.85", 0.85f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    DeviceImage.cal.setCalFactor(GAS_NH3, 1.0f);
    probe::Start();
    std::string field;
    KeyScript keys;
    keys.Down().Enter();
    probe::At(keys.Next() - 150, [&] { field = Text(kFactorRow, kValueCol, 6); });
    keys.Backspace(6).Type(c.typed).Enter().Escape();
    RunCalibration(keys, "n");
    EXPECT_EQ(field, "1.0000") << "the old factor typed in";
    EXPECT_FLOAT_EQ(DeviceImage.cal.calFactor(GAS_NH3), c.factor);
    PendingKeys();
  }
  EXPECT_EQ(question.appearances, static_cast<int>(std::size(kCases)));
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(EditCalibrationTest, DownloadCarriesTheWholeTable) {
  StatusBlock monitorStatus;
  monitorStatus.setState(STATE_PURGING);
  Answer({{kCalWriteSize, WriteResponse(20, CAL_TABLE_SIZE)},
          {kCalWriteSize + kStatusReadSize, ReadResponse(BlockBytes(monitorStatus))}});
  CalTable expected = DeviceImage.cal;
  expected.setCalFactor(GAS_NH3, 0.85f);
  std::string shownAfterEdit;
  KeyScript keys;
  keys.Down().Enter().Backspace(6).Type("0.85").Enter();
  probe::At(keys.Next() - 50, [&] { shownAfterEdit = Text(kFactorRow, kValueCol, 7); });
  keys.Escape();
  RunCalibration(keys, "y");
  EXPECT_EQ(shownAfterEdit, "0.8500 ");
  EXPECT_EQ(peer->SentBytes(),
            Frames({WriteRequest(1, 20, expected.bytes, CAL_TABLE_SIZE), ReadRequest(1, 17, 10)}))
      << "all 33 factors, the curves and the names as they were, the new factor";
  EXPECT_EQ(updated.appearances, 1);
  EXPECT_GE(updated.lastMs - updated.firstMs, 2990u);
  EXPECT_EQ(Text(19, 17, 8), "PURGING ") << "the status read back is drawn";
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditCalibrationTest, OtherLabelsChangeNothingButAsk) {
  for (int item : {0, 2, 3}) {
    SCOPED_TRACE(item);
    probe::Start();
    const Bytes before = BlockBytes(DeviceImage.cal);
    const int questions = question.appearances;
    bool cursorShown = false;
    KeyScript keys;
    keys.Down(item).Enter();
    probe::At(keys.Next() - 150, [&] { cursorShown = pc::headless::CursorVisible(); });
    keys.Escape();
    RunCalibration(keys, "\r");
    EXPECT_FALSE(cursorShown) << "no field opens";
    EXPECT_EQ(BlockBytes(DeviceImage.cal), before);
    EXPECT_EQ(question.appearances, questions + 1);
    EXPECT_TRUE(peer->SentBytes().empty()) << "Enter alone declines";
    PendingKeys();
  }
}

// A factor wider than its field opens typed in as formatted: the editor keeps what fits.
TEST_F(EditCalibrationTest, FactorFromTheMonitorWiderThanItsField) {
  const struct {
    float factor;
    const char* shown;  // in the window
    const char* field;  // when the editor waits for the first key
    float stored;       // after Enter
  } cases[] = {
      {1e30f, "*************", "1*****", 1.0f},
      {12.5f, "12.5000      ", "1.5000", 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    probe::Start();
    DeviceImage.cal.setCalFactor(GAS_NH3, c.factor);
    std::string value, field;
    KeyScript keys;
    probe::At(150, [&] { value = Text(kFactorRow, kValueCol, 14); });
    keys.Down().Enter();
    probe::At(keys.Next() - 150, [&] { field = Text(kFactorRow, kValueCol, 6); });
    keys.Enter().Escape();
    RunCalibration(keys, "n");
    EXPECT_EQ(value, std::string(c.shown) + "\xB3") << "kept inside the window";
    EXPECT_EQ(field, c.field);
    EXPECT_FLOAT_EQ(DeviceImage.cal.calFactor(GAS_NH3), c.stored);
  }
}

}  // namespace
