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
    // Old values that do not fit their fields as typed keys start the field empty.
    {"real too long for the field", [](Values& v) { v.real = 1e30f; }, Real14, 6, Blanks(6), 0,
     "\r", EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, 1e30f); }},
    {"real with two integer digits", [](Values& v) { v.real = 12.5f; }, Real14, 6, Blanks(6), 0,
     "0.5\r", 13, [](const Values& v) { EXPECT_FLOAT_EQ(v.real, 0.5f); }},
    {"real NaN", [](Values& v) { v.real = kNaN; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_TRUE(std::isnan(v.real)); }},
    {"real infinity", [](Values& v) { v.real = kInfinity; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, kInfinity); }},
    {"real minus infinity", [](Values& v) { v.real = -kInfinity; }, Real14, 6, Blanks(6), 0, "\x1B",
     EDIT_BELOW_MINIMUM, [](const Values& v) { EXPECT_EQ(v.real, -kInfinity); }},
    {"unsigned wider than the field", [](Values& v) { v.unsignedValue = 1500; }, Unsigned3, 3,
     Blanks(3), 0, "\x1B", EDIT_BELOW_MINIMUM,
     [](const Values& v) { EXPECT_EQ(v.unsignedValue, 1500); }},
    {"byte wider than the field", [](Values& v) { v.byteValue = 200; }, Byte2, 2, Blanks(2), 0,
     "7\r", 13, [](const Values& v) { EXPECT_EQ(v.byteValue, 7); }},
    {"signed wider than the field", [](Values& v) { v.signedValue = 1000; }, Signed3, 3, Blanks(3),
     0, "\x1B", 27, [](const Values& v) { EXPECT_EQ(v.signedValue, 1000); }},
    {"text without its terminating zero", [](Values& v) { v.text = "ABCDEFGHIJKLM"; }, Text12, 13,
     Blanks(13), 0, "\x1B", 27, [](const Values& v) { EXPECT_EQ(v.text, "ABCDEFGHIJKLM"); }},
    {"text holding an Enter", [](Values& v) { v.text = "AB\rCD"; }, Text12, 13, Blanks(13), 0,
     "\x1B", 27, [](const Values& v) { EXPECT_EQ(v.text, "AB\rCD"); }},
    {"text holding an Escape", [](Values& v) { v.text = "AB\x1B"; }, Text12, 13, Blanks(13), 0,
     "NEW\r", 13, [](const Values& v) { EXPECT_EQ(v.text, "NEW"); }},
};

TEST_F(FieldHelpersTest, OldValueTypedInOnlyWhenItFitsTheField) {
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
      {"Enter", 13, pc::scan::kEnter, true},        {"Tab", 9, pc::scan::kTab, true},
      {"Escape", 27, pc::scan::kEscape, false},     {"Up", 0, pc::scan::kUp, false},
      {"Down", 0, pc::scan::kDown, false},          {"Page Up", 0, pc::scan::kPageUp, false},
      {"Page Down", 0, pc::scan::kPageDown, false}, {"Shift+Tab", 0, pc::scan::kShiftTab, false},
      {"Home", 0, pc::scan::kHome, false},          {"End", 0, pc::scan::kEnd, false},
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
    if (e.scanCode == pc::scan::kHome || e.scanCode == pc::scan::kEnd) continue;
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
}  // namespace
