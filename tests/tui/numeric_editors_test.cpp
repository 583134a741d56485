/*
 * Exercises the editors for real, unsigned and signed number fields, and PowerOf, which raises a
 * base to a whole power in single precision. Each table row types its keys first, runs one edit,
 * and compares the result code and the stored value. ExpectAfter then checks the screen, the tones
 * and the unread keys, and prepares the field for the next row, so it must follow each edit in a
 * loop. Separate tests cover arguments that are refused before a key is read, and real fields of
 * the greatest length.
 */
#include "tui/entry/numeric_editors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tui/field_editor_test_support.h"

namespace {

using namespace editor_test;

constexpr int kRow = 9;
constexpr int kCol = 20;
constexpr char kEsc = 27;

class NumericEditorsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The editors draw from the cursor, which this leaves on the first cell. The underscores show
    // which cells an edit has not touched.
    PrepareField(kRow, kCol, 10, '_', 14, 1);
    tones_ = Tones();
  }
  // The field's cells and the cursor after the edit, the tones it sounded and the keys it left.
  void ExpectAfter(const std::string& field, int tones, int unread) {
    EXPECT_EQ(Text(kRow, kCol, static_cast<int>(field.size())), field);
    // The cell behind the expected text must still be an underscore, so a refused character that
    // was drawn anyway is noticed.
    EXPECT_EQ(Char(kRow, kCol + static_cast<int>(field.size())), '_');
    EXPECT_EQ(CursorColumn(), kCol + static_cast<int>(field.size()));
    EXPECT_EQ(Tones() - tones_, static_cast<uint32_t>(tones));
    EXPECT_EQ(UnreadKeys(), unread);
    // Puts the cursor back on the first cell and takes a new tone count, which lets the next edit
    // start like the first.
    PrepareField(kRow, kCol, 10, '_', 14, 1);
    tones_ = Tones();
  }
  uint32_t tones_ = 0;
};

TEST(PowerOfTest, RepeatedSinglePrecisionProducts) {
  EXPECT_EQ(PowerOf(10, 0), 1.0f);
  EXPECT_EQ(PowerOf(10, 3), 1000.0f);
  EXPECT_EQ(PowerOf(2, 10), 1024.0f);
  // A negative exponent gives -1, not a fraction.
  EXPECT_EQ(PowerOf(10, -1), -1.0f);
  // The largest float is about 3.4e38, so 1e38 still fits and 1e39 becomes infinite. The
  // comparison allows for the rounding of the repeated products.
  EXPECT_FLOAT_EQ(PowerOf(10, 38), 1e38f) << "rounded at every product, yet finite";
  EXPECT_TRUE(std::isinf(PowerOf(10, 39))) << "beyond single precision";
}

// The rows are filled by position, so a new member in the middle would shift the values behind it.
struct RealCase {
  const char* what;
  KeySequence keys;
  int integerDigits, fractionDigits, stayOpen;
  float minimum, maximum;
  int result;
  float value;
  std::string field;
  int tones, unread;
};

// integerDigits and fractionDigits limit each side of the point, and a minus sign uses up an
// integer position: with 3 and 2, -123 stops at -12 and the 3 beeps. Out-of-range values are still
// stored, as with 2.5 against a maximum of 1.9999. With stayOpen 0 the last fraction digit ends
// the edit, but a point that fills the field does not: after 1. the 2 is refused and Enter is
// needed.
TEST_F(NumericEditorsTest, EditRealCases) {
  const float none = 0.0f;  // minimum = maximum: no range
  const RealCase cases[] = {
      {"123.45 fills the field", Keys("123.45", "6"), 3, 2, 0, none, none, EDIT_FIELD_FULL, 123.45f,
       "123.45", 0, 1},
      {"full and open: a further digit is refused", Keys("123.456", kEnter), 3, 2, 1, none, none,
       13, 123.45f, "123.45", 1, 0},
      {"-12.5 is accepted", Keys("-12.5", kEnter), 3, 2, 1, none, none, 13, -12.5f, "-12.5", 0, 0},
      {"-123: the sign takes an integer position", Keys("-123", kEnter), 3, 2, 1, none, none, 13,
       -12.0f, "-12", 1, 0},
      {"1.2.3: the second point is refused", Keys("1.2.3", kEnter), 3, 2, 1, none, none, 13, 1.23f,
       "1.23", 1, 0},
      {"erasing the point allows a new one", Keys("1.5", kBackspace, kBackspace, "2.75", kEnter), 3,
       2, 1, none, none, 13, 12.75f, "12.75", 0, 0},
      {"no fraction digits: 12. is 12.0 and no digit follows", Keys("12.3", kEnter), 2, 0, 1, none,
       none, 13, 12.0f, "12.", 1, 0},
      {"a point first", Keys(".05", kEnter), 1, 2, 1, none, none, 13, 0.05f, ".05", 0, 0},
      {"the sign only first", Keys("1-2", kEnter), 3, 2, 1, none, none, 13, 12.0f, "12", 1, 0},
      {"\"-\" alone is 0", Keys("-", kEnter), 3, 2, 1, none, none, 13, 0.0f, "-", 0, 0},
      {"\".\" alone is 0", Keys(".", kEnter), 3, 2, 1, none, none, 13, 0.0f, ".", 0, 0},
      {"an empty field is 0", Keys(kEnter), 3, 2, 1, none, none, 13, 0.0f, "", 0, 0},
      {"an empty field below the range", Keys(kEnter), 1, 4, 1, 0.0001f, 1.0f, EDIT_BELOW_MINIMUM,
       0.0f, "", 0, 0},
      {"an empty field above the range", Keys(kEnter), 3, 0, 1, -10.0f, -1.0f, EDIT_ABOVE_MAXIMUM,
       0.0f, "", 0, 0},
      {"above the maximum: stored and reported", Keys("2.5", kTab), 1, 4, 1, 0.1f, 1.9999f,
       EDIT_ABOVE_MAXIMUM, 2.5f, "2.5", 0, 0},
      {"inside the range", Keys("0.9876", kTab), 1, 4, 1, 0.1f, 1.9999f, 9, 0.9876f, "0.9876", 0,
       0},
      {"minimum = maximum: no range", Keys("99", kEnter), 3, 2, 1, 5.0f, 5.0f, 13, 99.0f, "99", 0,
       0},
      {"Escape ends, is echoed, the value is kept", Keys("4.2", kEscape), 3, 2, 1, none, none, 27,
       4.2f, "4.2" + std::string(1, kEsc), 0, 0},
      {"an exit key of the numeric set", Keys("7", kHome, "8"), 3, 2, 1, none, none, KEYCODE_HOME,
       7.0f, "7", 0, 1},
      {"letters, unknown keys, Ctrl+C and 255 beep; F1 is silent",
       Keys("a", kAltF9, kCtrlC, kChar255, kF1, "1", kEnter), 3, 2, 1, none, none, 13, 1.0f, "1", 4,
       0},
      {"erasing an empty field beeps", Keys(kBackspace, kDelete, kEnter), 3, 2, 1, none, none, 13,
       0.0f, "", 2, 0},
      {"the filling point does not end the edit", Keys("1.", "2", kEnter), 1, 0, 0, none, none, 13,
       1.0f, "1.", 1, 0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects this value, so an edit that stores nothing is noticed.
    float value = -999.0f;
    TypeKeys(c.keys);
    EXPECT_EQ(EditReal(c.integerDigits, c.fractionDigits, EXIT_NUMERIC_FIELD, kEsc, 1, ERASE_BOTH,
                       &value, c.stayOpen, c.minimum, c.maximum),
              c.result);
    EXPECT_FLOAT_EQ(value, c.value);
    ExpectAfter(c.field, c.tones, c.unread);
  }
}

// The digit counts may add up to 50, so 30 + 21 is refused. The row with both a bad length and a
// reversed range shows that the length is checked first.
TEST_F(NumericEditorsTest, EditRealBadArgumentsReadNothing) {
  const struct {
    int integerDigits, fractionDigits;
    float minimum, maximum;
    int result;
  } cases[] = {{-1, 2, 0, 0, EDIT_BAD_LENGTH},
               {2, -1, 0, 0, EDIT_BAD_LENGTH},
               {30, 21, 0, 0, EDIT_BAD_LENGTH},
               {-1, 0, 5, 1, EDIT_BAD_LENGTH},
               {3, 2, 5, 1, EDIT_BAD_RANGE}};
  for (const auto& c : cases) {
    float value = 7.5f;
    TypeKeys(Keys("1"));
    EXPECT_EQ(EditReal(c.integerDigits, c.fractionDigits, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &value,
                       1, c.minimum, c.maximum),
              c.result);
    EXPECT_EQ(value, 7.5f);
    // Nothing was drawn and the typed 1 is still waiting; the call also removes it before the next
    // row.
    ExpectAfter("", 0, 1);
  }
}

TEST_F(NumericEditorsTest, EditRealLongestFields) {
  // 50 digits in all is allowed. Leading zeros weighted beyond single precision add nothing.
  float value = 0;
  // The 44 leading zeros and the 1 fill all 45 integer positions. The highest weights are infinite
  // in single precision, and zero times infinity is not a number, so the result 1.0 shows that
  // such products stay out of the sum.
  TypeKeys(Keys(std::string(44, '0') + "1", kEnter));
  EXPECT_EQ(EditReal(45, 5, EXIT_ENTER, kEsc, 0, ERASE_BOTH, &value, 1, 0, 0), 13);
  EXPECT_EQ(value, 1.0f);
  // ExpectAfter is not used here, so the cursor is moved back by hand.
  SetCursor(kRow, kCol);
  TypeKeys(Keys("1" + std::string(44, '0'), kEnter));
  EXPECT_EQ(EditReal(45, 5, EXIT_ENTER, kEsc, 0, ERASE_BOTH, &value, 1, 0, 0), 13);
  EXPECT_TRUE(std::isinf(value));
  SetCursor(kRow, kCol);
  // The same digits overflow to infinity again, which now counts as above the maximum of 1e30.
  TypeKeys(Keys("1" + std::string(44, '0'), kEnter));
  EXPECT_EQ(EditReal(45, 5, EXIT_ENTER, kEsc, 0, ERASE_BOTH, &value, 1, 0.0f, 1e30f),
            EDIT_ABOVE_MAXIMUM);
}

// One row for either integer editor. T is the type of the stored value and of the range limits.
template <class T>
struct IntegerCase {
  const char* what;
  KeySequence keys;
  int digits, stayOpen;
  T minimum, maximum;
  int result;
  T value;
  std::string field;
  int tones, unread;
};

// The range is checked on the whole number before it is cut to 16 bits: 99999 is above 65535
// although the stored 99999 - 65536 = 34463 would be inside. Without a range the cut goes
// unreported, and 70000 gives 4464. F1 beeps in this editor, unlike in EditReal and EditSigned.
TEST_F(NumericEditorsTest, EditUnsignedCases) {
  const IntegerCase<uint16_t> cases[] = {
      {"Escape after 42 stores 42", Keys("42", kEscape), 5, 1, 0, 0, 27, 42,
       "42" + std::string(1, kEsc), 0, 0},
      {"five digits fill the field", Keys("12345", "6"), 5, 0, 0, 0, EDIT_FIELD_FULL, 12345,
       "12345", 0, 1},
      {"a digit into a full field is refused", Keys("1234", kEnter), 3, 1, 0, 0, 13, 123, "123", 1,
       0},
      {"above 65535: low 16 bits, reported", Keys("99999", kEnter), 5, 1, 0, 65535,
       EDIT_ABOVE_MAXIMUM, 34463, "99999", 0, 0},
      {"above 65535 with no range: low 16 bits", Keys("70000", kEnter), 5, 1, 0, 0, 13, 4464,
       "70000", 0, 0},
      {"sign and point refused", Keys("-1.2", kEnter), 5, 1, 0, 0, 13, 12, "12", 2, 0},
      {"zero-padded old value", Keys("007", kTab), 3, 1, 1, 999, 9, 7, "007", 0, 0},
      {"below the minimum", Keys("0", kEnter), 3, 1, 1, 999, EDIT_BELOW_MINIMUM, 0, "0", 0, 0},
      {"an empty field is 0", Keys(kEnter), 3, 1, 1, 241, EDIT_BELOW_MINIMUM, 0, "", 0, 0},
      {"the top of the range", Keys("241", kEnter), 3, 1, 1, 241, 13, 241, "241", 0, 0},
      {"F1 beeps here", Keys(kF1, kEnter), 3, 1, 0, 0, 13, 0, "", 1, 0},
      {"erase then retype", Keys("12", kBackspace, "5", kDown), 3, 1, 0, 0, KEYCODE_DOWN, 15, "15",
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t value = 999;
    TypeKeys(c.keys);
    EXPECT_EQ(EditUnsigned(c.digits, EXIT_NUMERIC_FIELD, kEsc, 1, ERASE_BOTH, &value, c.stayOpen,
                           c.minimum, c.maximum),
              c.result);
    EXPECT_EQ(value, c.value);
    ExpectAfter(c.field, c.tones, c.unread);
  }
}

// The sign takes one of the digits, so six positions hold -99999. Its low 16 bits are -99999 +
// 131072 = 31073, which lies inside the range, yet the whole number is reported as below the
// minimum. In the same way 999999 leaves 999999 - 15 * 65536 = 16959. A lone sign fills a
// one-digit field but does not end the edit, even with stayOpen 0.
TEST_F(NumericEditorsTest, EditSignedCases) {
  const IntegerCase<int16_t> cases[] = {
      {"the bottom of the range", Keys("-20", kEnter), 3, 1, -20, 55, 13, -20, "-20", 0, 0},
      {"below the minimum", Keys("-21", kEnter), 3, 1, -20, 55, EDIT_BELOW_MINIMUM, -21, "-21", 0,
       0},
      {"above the maximum", Keys("56", kEnter), 3, 1, -20, 55, EDIT_ABOVE_MAXIMUM, 56, "56", 0, 0},
      {"the sign counts as a digit", Keys("-123", kEnter), 3, 1, 0, 0, 13, -12, "-12", 1, 0},
      {"three digits fill the field", Keys("123", "4"), 3, 0, 0, 0, EDIT_FIELD_FULL, 123, "123", 0,
       1},
      {"a lone sign fills a one-digit field without ending it", Keys("-", "5", kEnter), 1, 0, 0, 0,
       13, 0, "-", 1, 0},
      {"the sign only first, no point", Keys("1-.2", kEnter), 3, 1, 0, 0, 13, 12, "12", 2, 0},
      {"an empty field is 0", Keys(kEnter), 3, 1, 1, 5, EDIT_BELOW_MINIMUM, 0, "", 0, 0},
      {"six digits keep the low 16 bits", Keys("999999", kEnter), 6, 1, 0, 0, 13, 16959, "999999",
       0, 0},
      {"and are checked whole", Keys("-99999", kEnter), 6, 1, -32768, 32767, EDIT_BELOW_MINIMUM,
       31073, "-99999", 0, 0},
      {"F1 is silent", Keys(kF1, "4", kEscape), 3, 1, 0, 0, 27, 4, "4" + std::string(1, kEsc), 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t value = 999;
    TypeKeys(c.keys);
    EXPECT_EQ(EditSigned(c.digits, EXIT_NUMERIC_FIELD, kEsc, 1, ERASE_BOTH, &value, c.stayOpen,
                         c.minimum, c.maximum),
              c.result);
    EXPECT_EQ(value, c.value);
    ExpectAfter(c.field, c.tones, c.unread);
  }
}

TEST_F(NumericEditorsTest, IntegerBadArgumentsReadNothing) {
  uint16_t u = 77;
  // Six digits are too many here, while EditSigned accepts six and refuses seven.
  for (int digits : {0, 6, -3}) {
    TypeKeys(Keys("1"));
    EXPECT_EQ(EditUnsigned(digits, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &u, 1, 0, 0), EDIT_BAD_LENGTH);
    ExpectAfter("", 0, 1);
  }
  TypeKeys(Keys("1"));
  // Taken as a signed 16-bit number 65535 would be -1 and the range would seem to be in order.
  EXPECT_EQ(EditUnsigned(3, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &u, 1, 65535, 1), EDIT_BAD_RANGE)
      << "compared unsigned";
  ExpectAfter("", 0, 1);
  EXPECT_EQ(u, 77);

  int16_t s = 77;
  for (int digits : {0, 7}) {
    TypeKeys(Keys("1"));
    EXPECT_EQ(EditSigned(digits, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &s, 1, 0, 0), EDIT_BAD_LENGTH);
    ExpectAfter("", 0, 1);
  }
  TypeKeys(Keys("1"));
  EXPECT_EQ(EditSigned(3, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &s, 1, 5, -5), EDIT_BAD_RANGE);
  ExpectAfter("", 0, 1);
  EXPECT_EQ(s, 77);
  TypeKeys(Keys("-3", kEnter));
  // Compared unsigned, -5 would be 65531 and the range would be refused as reversed.
  EXPECT_EQ(EditSigned(3, EXIT_ENTER, kEsc, 1, ERASE_BOTH, &s, 1, -5, 5), 13)
      << "a range across zero is in order when compared signed";
  EXPECT_EQ(s, -3);
}

}  // namespace
