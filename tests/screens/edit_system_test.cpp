#include "screens/edit_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "edit_test_support.h"
#include "screens/field_helpers.h"
#include "tui/entry/field_editor.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/video.h"

namespace {

using namespace edit_test;
using link_test::Attribute;

constexpr int kRow = 6, kCol = 17;
constexpr int kMarkedCells = 16;

// The field's row marked with '#' so that the tests see which cells a helper blanks or keeps.
void MarkFieldRow() {
  SetCursor(kRow, kCol);
  RepeatCharAttr(kMarkedCells, '#', ScreenColors.fg, ScreenColors.bg);
}

using FieldHelpersTest = EditScreenTest;

struct Values {
  std::string text;
  float real = 0;
  int16_t signedValue = 0;
  uint16_t unsignedValue = 0;
  uint8_t byteValue = 0;
};

struct FieldCase {
  const char* name;
  std::function<void(Values&)> start;  // the old value
  std::function<int(Values&)> edit;    // the helper at kRow, kCol
  int cells;
  std::string shown;  // the field's cells when the editor waits for the first key
  int typedIn;        // characters the old value put into the editor
  std::string keys;
  int result;
  std::function<void(const Values&)> check;
};

int Unsigned3(Values& v) {
  return EditUnsignedField(kRow, kCol, 3, &v.unsignedValue, 1, 999, WindowColors);
}
int Real14(Values& v) {
  return EditRealField(kRow, kCol, 1, 4, &v.real, 0.0001f, 1.0f, "%06.4f", WindowColors);
}
int Signed3(Values& v) {
  return EditSignedField(kRow, kCol, 3, &v.signedValue, -20, 55, WindowColors);
}
int Byte2(Values& v) { return EditByteField(kRow, kCol, 2, &v.byteValue, 1, 16, WindowColors); }
int Text12(Values& v) { return EditTextField(kRow, kCol, 12, &v.text, "%-12s", WindowColors); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

const FieldCase kFieldCases[] = {
    {"unsigned zero-padded", [](Values& v) { v.unsignedValue = 15; }, Unsigned3, 3, "015", 3,
     "\b\b\b20\r", 13, [](const Values& v) { EXPECT_EQ(v.unsignedValue, 20); }},
    {"unsigned five digits", [](Values& v) { v.unsignedValue = 65535; },
     [](Values& v) {
       return EditUnsignedField(kRow, kCol, 5, &v.unsignedValue, 0, 65535, WindowColors);
     },
     5, "65535", 5, "\t", 9, [](const Values& v) { EXPECT_EQ(v.unsignedValue, 65535); }},
    {"byte zero-padded", [](Values& v) { v.byteValue = 5; }, Byte2, 2, "05", 2, "\b\b12\r", 13,
     [](const Values& v) { EXPECT_EQ(v.byteValue, 12); }},
    {"real with its format", [](Values& v) { v.real = 0.016f; }, Real14, 6, "0.0160", 6, "\r", 13,
     [](const Values& v) { EXPECT_FLOAT_EQ(v.real, 0.016f); }},
    {"real zero not typed in", [](Values& v) { v.real = 0.0f; }, Real14, 6, "######", 0, "\r",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, 0.0f); }},
    {"real negative not typed in", [](Values& v) { v.real = -0.5f; }, Real14, 6, "######", 0,
     ".5\r", 13, [](const Values& v) { EXPECT_FLOAT_EQ(v.real, 0.5f); }},
    {"signed positive without zeros", [](Values& v) { v.signedValue = 25; }, Signed3, 3, "25#", 2,
     "\b\b-3\r", 13, [](const Values& v) { EXPECT_EQ(v.signedValue, -3); }},
    {"signed negative not typed in", [](Values& v) { v.signedValue = -5; }, Signed3, 3, "###", 0,
     "\r", 13, [](const Values& v) { EXPECT_EQ(v.signedValue, 0) << "an empty field is 0"; }},
    {"text always typed in", [](Values& v) { v.text = "KPW700 TAG  "; }, Text12, 13,
     "KPW700 TAG  #", 12, "\b\b\bX\r", 13,
     [](const Values& v) { EXPECT_EQ(v.text, "KPW700 TAX"); }},
    // Old values wider than their fields are typed in as well: the editor keeps what fits.
    {"real too long for the field", [](Values& v) { v.real = 1e30f; }, Real14, 6, "1#####", 1,
     "\r", 13, [](const Values& v) { EXPECT_EQ(v.real, 1.0f); }},
    {"real with two integer digits", [](Values& v) { v.real = 12.5f; }, Real14, 6, "1.5000", 6,
     "\x1B", EDIT_ABOVE_MAXIMUM, [](const Values& v) { EXPECT_FLOAT_EQ(v.real, 12.5f); }},
    {"real NaN", [](Values& v) { v.real = kNaN; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_TRUE(std::isnan(v.real)); }},
    {"real infinity", [](Values& v) { v.real = kInfinity; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, kInfinity); }},
    {"real minus infinity", [](Values& v) { v.real = -kInfinity; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, -kInfinity); }},
    {"unsigned wider than the field", [](Values& v) { v.unsignedValue = 1500; }, Unsigned3, 3,
     "150", 3, "\r", 13, [](const Values& v) { EXPECT_EQ(v.unsignedValue, 150); }},
    {"byte wider than the field", [](Values& v) { v.byteValue = 200; }, Byte2, 2, "20", 2,
     "\b\b7\r", 13, [](const Values& v) { EXPECT_EQ(v.byteValue, 7); }},
    {"signed wider than the field", [](Values& v) { v.signedValue = 1000; }, Signed3, 3, "100",
     3, "\x1B", EDIT_ABOVE_MAXIMUM, [](const Values& v) { EXPECT_EQ(v.signedValue, 1000); }},
    {"text without its terminating zero", [](Values& v) { v.text = "ABCDEFGHIJKLM"; }, Text12, 13,
     "ABCDEFGHIJKL#", 12, "\r", 13, [](const Values& v) { EXPECT_EQ(v.text, "ABCDEFGHIJKL"); }},
    {"text holding an Enter", [](Values& v) { v.text = "AB\rCD"; }, Text12, 13, Blanks(13), 0,
     "\x1B", 27, [](const Values& v) { EXPECT_EQ(v.text, "AB\rCD"); }},
    {"text holding an Escape", [](Values& v) { v.text = "AB\x1B"; }, Text12, 13, Blanks(13), 0,
     "NEW\r", 13, [](const Values& v) { EXPECT_EQ(v.text, "NEW"); }},
};

TEST_F(FieldHelpersTest, OldValueTypedInTheEditorKeepingWhatFits) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.name);
    MarkFieldRow();
    probe::Start();
    Values values;
    c.start(values);
    std::string shown;
    int cursorCol = -1;
    bool fieldColours = true;
    probe::At(150, [&] {
      shown = Text(kRow, kCol, c.cells);
      cursorCol = pc::headless::CursorCol();
      for (int i = 0; i < c.cells; ++i) {
        fieldColours = fieldColours && Attr(kRow, kCol + i) == Attribute(FieldColors);
      }
      EXPECT_TRUE(pc::headless::CursorVisible());
    });
    KeyScript().Type(c.keys);
    EXPECT_EQ(c.edit(values), c.result);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(cursorCol, kCol + c.typedIn);
    EXPECT_TRUE(fieldColours) << "the field's cells are painted for editing";
    for (int i = 0; i < c.cells; ++i) {
      EXPECT_EQ(Attr(kRow, kCol + i), Attribute(WindowColors)) << "cell " << i;
    }
    EXPECT_EQ(Attr(kRow, kCol + c.cells), Attribute(ScreenColors)) << "no cell beyond the field";
    EXPECT_FALSE(pc::headless::CursorVisible());
    EXPECT_EQ(PendingKeys(), "");
    c.check(values);
  }
}

TEST_F(FieldHelpersTest, OnlyEnterAndTabTakeTheNewValue) {
  const struct {
    const char* name;
    uint8_t character, scanCode;
    bool taken;
  } kExits[] = {
      {"Enter", 13, pc::SCAN_ENTER, true},        {"Tab", 9, pc::SCAN_TAB, true},
      {"Escape", 27, pc::SCAN_ESCAPE, false},     {"Up", 0, pc::SCAN_UP, false},
      {"Down", 0, pc::SCAN_DOWN, false},          {"Page Up", 0, pc::SCAN_PAGE_UP, false},
      {"Page Down", 0, pc::SCAN_PAGE_DOWN, false}, {"Shift+Tab", 0, pc::SCAN_SHIFT_TAB, false},
      {"Home", 0, pc::SCAN_HOME, false},          {"End", 0, pc::SCAN_END, false},
  };
  for (const auto& e : kExits) {
    SCOPED_TRACE(e.name);
    probe::Start();
    uint16_t value = 15;
    KeyScript keys;
    keys.Backspace(3).Type("20");
    probe::TypeKey(keys.Next(), e.character, e.scanCode);
    EditUnsignedField(kRow, kCol, 3, &value, 1, 999, ScreenColors);
    EXPECT_EQ(value, e.taken ? 20 : 15);

    // Text fields end on the same keys but Home and End, which they refuse.
    if (e.scanCode == pc::SCAN_HOME || e.scanCode == pc::SCAN_END) continue;
    probe::Start();
    std::string text = "OLD";
    keys = KeyScript();
    keys.Type("X");
    probe::TypeKey(keys.Next(), e.character, e.scanCode);
    EditTextField(kRow, kCol, 12, &text, "%-12s", ScreenColors);
    EXPECT_EQ(text, e.taken ? "OLDX" : "OLD");
    EXPECT_EQ(Text(kRow, kCol, 13), (e.taken ? "OLDX" : "OLD") + Blanks(e.taken ? 9 : 10))
        << "the field's text is written back with its format";
  }
}

TEST_F(FieldHelpersTest, OutOfRangeNumbersLeaveTheOldValue) {
  uint16_t hold = 15;
  KeyScript().Backspace(3).Type("000").Enter();
  EXPECT_EQ(EditUnsignedField(kRow, kCol, 3, &hold, 1, 999, ScreenColors), EDIT_BELOW_MINIMUM);
  EXPECT_EQ(hold, 15);

  probe::Start();
  uint8_t node = 1;
  KeyScript().Backspace(2).Type("17").Enter();
  EXPECT_EQ(EditByteField(kRow, kCol, 2, &node, 1, 16, ScreenColors), EDIT_ABOVE_MAXIMUM);
  EXPECT_EQ(node, 1);

  probe::Start();
  float factor = 0.016f;
  KeyScript().Backspace(6).Type("1.5").Enter();
  EXPECT_EQ(EditRealField(kRow, kCol, 1, 4, &factor, 0.0001f, 1.0f, "%06.4f", ScreenColors),
            EDIT_ABOVE_MAXIMUM);
  EXPECT_FLOAT_EQ(factor, 0.016f);

  probe::Start();
  int16_t temp = 20;
  KeyScript().Backspace(2).Type("-21").Enter();
  EXPECT_EQ(EditSignedField(kRow, kCol, 3, &temp, -20, 55, ScreenColors), EDIT_BELOW_MINIMUM);
  EXPECT_EQ(temp, 20);
}

TEST_F(FieldHelpersTest, ValueCellsKeepTheirWidth) {
  MarkFieldRow();
  PutCells(kRow, kCol, 5, WindowColors, "ABCDEFGH");
  EXPECT_EQ(Text(kRow, kCol, 6), "ABCDE#") << "cut to the cells, the next one untouched";
  MarkFieldRow();
  PutFormattedCells(kRow, kCol, 6, WindowColors, "%03u ft", 7u);
  EXPECT_EQ(Text(kRow, kCol, 7), "007 ft#");
  PutFormattedCells(kRow, kCol, 6, WindowColors, "%03u ft", 1500u);
  EXPECT_EQ(Text(kRow, kCol, 7), "******#") << "a number too wide for its cells";
  PutFormattedCells(kRow, kCol, 6, WindowColors, "%d", 5);
  EXPECT_EQ(Text(kRow, kCol, 7), "5     #") << "blanks after a shorter text";
  EXPECT_EQ(Attr(kRow, kCol), Attribute(WindowColors));
}

TEST_F(FieldHelpersTest, DownloadQuestionOpensOnNo) {
  const struct {
    const char* name;
    std::string keys;
    int answer;
  } kAnswers[] = {
      {"Enter alone declines", "\r", 0},
      {"y", "y", 1},
      {"n", "n", 0},
      {"Tab to YES, Enter", "\t\r", 1},
  };
  for (const auto& a : kAnswers) {
    SCOPED_TRACE(a.name);
    probe::Start();
    pc::headless::TypeText("y");  // typed before the question: dropped
    std::string question;
    uint8_t attr = 0;
    probe::At(150, [&] {
      question = Text(4, 25, 26);
      attr = Attr(4, 25);
    });
    KeyScript().Type(a.keys);
    EXPECT_EQ(ConfirmDownload(), a.answer);
    EXPECT_EQ(question, "  DOWNLOAD CHANGES TO KVT?");
    EXPECT_EQ(attr, Attribute(AlertColors));
    EXPECT_NE(Text(4, 25, 26), question) << "the box is gone";
  }
}

// Edit System ------------------------------------------------------------------------------------

using link_test::ReadRequest;
using link_test::ReadResponse;
using link_test::TextWatch;
using link_test::WriteRequest;
using link_test::WriteResponse;

constexpr size_t kSystemWriteSize = 6 + 1 + 54 + 2;
constexpr size_t kStatusReadSize = 8;

class EditSystemTest : public EditScreenTest {
 protected:
  void SetUp() override {
    EditScreenTest::SetUp();
    // Reserved bytes with values of their own, which every write must carry back as they are.
    uint8_t* b = DeviceImage.system.bytes;
    const int reserved[] = {0, 1, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 43, 52, 53};
    for (int offset : reserved) b[offset] = static_cast<uint8_t>(0xA0 + offset);
    DrawSystemValues();
  }

  // Runs the command with the keys; the download question's answer follows after a pause that
  // lets the form close.
  void RunForm(KeyScript& keys, const std::string& answer) {
    keys.Wait(300).Type(answer);
    EditSystemCommand();
  }

  TextWatch question{4, 25, "  DOWNLOAD CHANGES TO KVT?"};
  TextWatch updated{9, 31, "KVT SYSTEM DATA UPDATED"};
};

TEST_F(EditSystemTest, ZoneHoldChangedAndSent) {
  StatusBlock monitorStatus;
  monitorStatus.setMode(MODE_HOLDING);
  monitorStatus.setActiveZone(2);
  monitorStatus.setAlarms(7);
  Answer({{kSystemWriteSize, WriteResponse(16, 54)},
          {kSystemWriteSize + kStatusReadSize, ReadResponse(BlockBytes(monitorStatus))}});
  Bytes expected = BlockBytes(DeviceImage.system);
  expected[40] = 20;
  expected[41] = 0;

  std::string fieldWhileEditing, formLabel, valueAfterEdit;
  uint8_t fieldAttr = 0;
  KeyScript keys;
  keys.Down(5).Enter();
  probe::At(keys.Next() - 150, [&] {
    fieldWhileEditing = Text(9, 17, 3);
    fieldAttr = Attr(9, 17);
  });
  keys.Backspace(3).Type("20").Enter();
  probe::At(keys.Next() - 50, [&] {
    formLabel = Text(9, 3, 14);
    valueAfterEdit = Text(9, 17, 7);
  });
  keys.Escape();
  RunForm(keys, "y");

  EXPECT_EQ(fieldWhileEditing, "015") << "the old value typed in with its leading zeros";
  EXPECT_EQ(fieldAttr, Attribute(FieldColors));
  EXPECT_EQ(formLabel, "    ZONE HOLD:") << "the form stands on the overview's labels";
  EXPECT_EQ(valueAfterEdit, "020 min") << "the values are redrawn after every field";
  EXPECT_EQ(DeviceImage.system.zoneHoldMinutes(), 20);
  EXPECT_EQ(question.appearances, 1);
  EXPECT_EQ(peer->SentBytes(),
            Frames({WriteRequest(1, 16, expected.data(), 54), ReadRequest(1, 17, 10)}))
      << "one write of the whole block, only ZONE HOLD changed, then the status read";
  EXPECT_EQ(updated.appearances, 1);
  EXPECT_GE(updated.lastMs - updated.firstMs, 2990u);
  EXPECT_EQ(Text(18, 17, 8), "HOLDING ") << "the status read back is drawn";
  EXPECT_EQ(Text(20, 17, 2), "03");
  EXPECT_EQ(Text(20, 28, 2), "07");
  EXPECT_EQ(Row(9).find("UPDATED"), std::string::npos) << "the notice is closed";
  EXPECT_EQ(PendingKeys(), "e") << "the Edit menu opens again";
}

TEST_F(EditSystemTest, LeavingAtOnceAsksNothing) {
  const Bytes before = BlockBytes(DeviceImage.system);
  std::string form;
  probe::At(150, [&] { form = Text(4, 3, 14); });
  KeyScript().Escape();
  EditSystemCommand();
  EXPECT_EQ(form, "     LOCATION:");
  EXPECT_EQ(question.appearances, 0);
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(BlockBytes(DeviceImage.system), before);
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditSystemTest, EscapeInAFieldStillAsksAndEnterDeclines) {
  const Bytes before = BlockBytes(DeviceImage.system);
  KeyScript keys;
  keys.Down(5).Enter().Backspace(3).Type("99").Escape().Escape();
  RunForm(keys, "\r");
  EXPECT_EQ(question.appearances, 1);
  EXPECT_TRUE(peer->SentBytes().empty()) << "NO is selected when the question opens";
  EXPECT_EQ(BlockBytes(DeviceImage.system), before) << "Escape leaves the old value";
  EXPECT_EQ(Text(9, 17, 7), "015 min");
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditSystemTest, SerialNumberOnlyWithTheSwitch) {
  for (int switchOn = 0; switchOn <= 1; ++switchOn) {
    SCOPED_TRACE(switchOn);
    probe::Start();
    SerialNumberSwitch = switchOn;
    DeviceImage.system.setSerialNumber(42);
    const int questionsBefore = question.appearances;
    uint8_t attr = 0;
    bool cursorShown = false;
    KeyScript keys;
    keys.Down(2).Enter();
    probe::At(keys.Next() - 150, [&] {
      attr = Attr(6, 17);
      cursorShown = pc::headless::CursorVisible();
    });
    if (switchOn) keys.Backspace(5).Type("12345").Enter();
    keys.Escape();
    RunForm(keys, "n");
    EXPECT_EQ(question.appearances, questionsBefore + 1) << "choosing SN counts as a change";
    EXPECT_EQ(DeviceImage.system.serialNumber(), switchOn ? 12345 : 42);
    if (switchOn) {
      EXPECT_TRUE(cursorShown);
    } else {
      EXPECT_EQ(attr, Attribute(ScreenColors)) << "no field opens";
      EXPECT_FALSE(cursorShown);
    }
    EXPECT_TRUE(peer->SentBytes().empty());
    PendingKeys();
  }
}

TEST_F(EditSystemTest, StopBitsLeaveTheAudibleAlarmAsItWas) {
  DeviceImage.system.setAudibleAlarm(AUDIBLE_EVACUATE);
  Bytes expected = BlockBytes(DeviceImage.system);
  expected[22] = 2;
  KeyScript keys;
  keys.Down(11).Enter().Backspace().Type("2").Enter().Escape();
  RunForm(keys, "n");
  EXPECT_EQ(BlockBytes(DeviceImage.system), expected);
  EXPECT_EQ(DeviceImage.system.audibleAlarm(), AUDIBLE_EVACUATE);
  EXPECT_EQ(Text(11, 17, 8), "EVACUATE");
  EXPECT_EQ(Text(15, 17, 1), "2");
}

TEST_F(EditSystemTest, ChoiceListsStoreTheChosenIndex) {
  const struct {
    const char* name;
    int item;
    std::function<void(KeyScript&)> choose;
    int listRow;  // the first item's row in the framed list at column 18
    std::string firstItem;
    int (*field)();
    int expected;
  } kLists[] = {
      {"REZERO MODE", 4, [](KeyScript& k) { k.Down().Enter(); }, 9, "AUTO",
       [] { return int{DeviceImage.system.rezeroMode()}; }, REZERO_ZONE_CHANGE},
      {"AUDIBLE ALARM", 7, [](KeyScript& k) { k.Down(3).Enter(); }, 12, "UNUSED",
       [] { return int{DeviceImage.system.audibleAlarm()}; }, AUDIBLE_LEAK},
      {"ALRM ACK MODE", 8, [](KeyScript& k) { k.Type("A"); }, 13, "MANUAL",
       [] { return int{DeviceImage.system.alarmAckMode()}; }, ACK_AUTO},
      {"AUDIBLE ALARM kept on Escape", 7, [](KeyScript& k) { k.Down(2).Escape(); }, 12, "UNUSED",
       [] { return int{DeviceImage.system.audibleAlarm()}; }, AUDIBLE_UNUSED},
      {"RS485 BAUD scrolled", 10, [](KeyScript& k) { k.Down(10).Enter(); }, 15, "0",
       [] { return int{DeviceImage.system.rs485BaudIndex()}; }, 10},
      {"RS485 BAUD last", 10, [](KeyScript& k) { k.Extended(pc::SCAN_END).Enter(); }, 15, "0",
       [] { return int{DeviceImage.system.rs485BaudIndex()}; }, 13},
      {"RS485 BAUD kept on Escape", 10, [](KeyScript& k) { k.Escape(); }, 15, "0",
       [] { return int{DeviceImage.system.rs485BaudIndex()}; }, 9},
  };
  for (const auto& l : kLists) {
    SCOPED_TRACE(l.name);
    ResetDeviceImage();
    probe::Start();
    std::string shown;
    KeyScript keys;
    keys.Down(l.item).Enter();
    probe::At(keys.Next() - 150,
              [&] { shown = Text(l.listRow, 18, static_cast<int>(l.firstItem.size())); });
    l.choose(keys);
    keys.Escape();
    RunForm(keys, "n");
    EXPECT_EQ(shown, l.firstItem);
    EXPECT_EQ(l.field(), l.expected);
    PendingKeys();
  }
}

TEST_F(EditSystemTest, NewNodeAddressIsUsedByTheDownload) {
  KeyScript keys;
  keys.Down().Enter().Backspace(2).Type("05").Enter().Escape();
  TextWatch timeout{7, 26, "TIME OUT ERROR"};
  RunForm(keys, "y");
  EXPECT_EQ(DeviceImage.system.nodeAddress(), 5);
  const Bytes request = WriteRequest(5, 16, DeviceImage.system.bytes, 54);
  EXPECT_EQ(peer->SentBytes(), Frames({request, request}))
      << "the write goes to slave 5 (and is tried once more); no status read follows";
  EXPECT_EQ(timeout.appearances, 1) << "a monitor still on node 1 does not answer";
  EXPECT_EQ(updated.appearances, 0);
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditSystemTest, FailedStatusReadShowsNoConfirmation) {
  Answer({{kSystemWriteSize, WriteResponse(16, 54)}});
  KeyScript keys;
  keys.Down(6).Enter().Backspace(2).Type("12").Enter().Escape();
  TextWatch timeout{7, 26, "TIME OUT ERROR"};
  RunForm(keys, "y");
  EXPECT_EQ(timeout.appearances, 1);
  EXPECT_EQ(updated.appearances, 0);
  EXPECT_EQ(DeviceImage.system.detectLimitPpm(), 12) << "the image keeps the edit";
}

TEST_F(EditSystemTest, SimulatedMonitorTakesTheNewZoneHold) {
  sim::Monitor* monitor = AttachSimulatedMonitor("");
  ASSERT_NE(monitor, nullptr);
  ASSERT_EQ(ReadSystemParams(), LINK_OK);
  KeyScript keys;
  keys.Down(5).Enter().Backspace(3).Type("20").Enter().Escape();
  RunForm(keys, "y");
  EXPECT_EQ(updated.appearances, 1);
  SystemParams expected = DeviceImage.system;
  expected.setFirmwareRevision(monitor->Memory().system.firmwareRevision());
  EXPECT_EQ(monitor->Memory().system.zoneHoldMinutes(), 20);
  EXPECT_EQ(BlockBytes(monitor->Memory().system), BlockBytes(expected));
}

TEST_F(EditSystemTest, SimulatedMonitorOnTheOldNodeDoesNotAnswer) {
  sim::Monitor* monitor = AttachSimulatedMonitor("");
  ASSERT_NE(monitor, nullptr);
  ASSERT_EQ(ReadSystemParams(), LINK_OK);
  const Bytes before = BlockBytes(monitor->Memory().system);
  TextWatch timeout{7, 26, "TIME OUT ERROR"};
  KeyScript keys;
  keys.Down().Enter().Backspace(2).Type("05").Enter().Escape();
  RunForm(keys, "y");
  EXPECT_EQ(timeout.appearances, 1);
  EXPECT_EQ(updated.appearances, 0);
  EXPECT_EQ(BlockBytes(monitor->Memory().system), before) << "still node 1, as before";
}

}  // namespace
