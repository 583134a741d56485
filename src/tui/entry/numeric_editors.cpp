#include "tui/entry/numeric_editors.h"

#include "tui/screen/keyboard.h"
#include "tui/screen/speaker.h"

namespace {

constexpr int kMaxRealLength = 50;  // integer + fraction digits
constexpr int kMaxTyped = kMaxRealLength + 1;

// What has been typed so far; the editors' rules keep length within the field.
struct Typed {
  char text[kMaxTyped + 1] = {};
  int length = 0;
};

bool IsDigit(int key) { return key >= '0' && key <= '9'; }

// The key loop shared by the three editors. accept decides on a character when the field has
// room (and updates the editor's own state when it takes it); erased is told which character
// the erase key took away. zeroIsSilent: key code 0 is ignored without a beep.
template <class Accept, class Erased>
int RunKeyLoop(Typed& typed, int fieldLength, ExitKeySet exitKeys, char stopChar, int beep,
               EraseMode eraseMode, int stayOpen, bool zeroIsSilent, Accept accept, Erased erased) {
  for (;;) {
    const int key = ReadKey(KEYS_ALL);
    if (IsExitKey(key, exitKeys)) return key;
    if (key == static_cast<signed char>(stopChar)) {
      EchoFieldChar(static_cast<uint8_t>(stopChar));
      return key;
    }
    if (EraseKeyAllowed(key, eraseMode) && typed.length > 0) {
      EraseFieldChar();
      erased(typed.text[--typed.length]);
      typed.text[typed.length] = '\0';
      continue;
    }
    if (key == 0 && zeroIsSilent) continue;
    if (typed.length < fieldLength && accept(key)) {
      typed.text[typed.length++] = static_cast<char>(key);
      typed.text[typed.length] = '\0';
      EchoFieldChar(static_cast<uint8_t>(key));
      if (IsDigit(key) && typed.length == fieldLength && !stayOpen) return EDIT_FIELD_FULL;
      continue;
    }
    if (beep) ClickTone();
  }
}

// The digits at positions from to length − 1, each weighted by its place from the right, summed
// in single precision.
float DigitTotal(const Typed& typed, int from) {
  float total = 0.0f;
  for (int i = from; i < typed.length; ++i) {
    total += static_cast<float>(typed.text[i] - '0') * PowerOf(10, typed.length - 1 - i);
  }
  return total;
}

float RealValue(const Typed& typed, int point) {
  const int n = typed.length;
  if (n == 0 || (n == 1 && (typed.text[0] == '-' || typed.text[0] == '.'))) return 0.0f;
  const bool negative = typed.text[0] == '-';
  const int integerEnd = n - point - 1;  // the point's position, or n without a point
  double sum = 0.0;
  for (int j = negative ? 1 : 0; j < integerEnd; ++j) {
    const int digit = typed.text[j] - '0';
    // A zero digit adds nothing; skipping it keeps 0 × an overflowed power from giving NaN.
    if (digit != 0) sum += digit * static_cast<double>(PowerOf(10, n - point - 2 - j));
  }
  for (int k = 1; k <= point; ++k) {
    sum += (typed.text[n - point + k - 1] - '0') / static_cast<double>(PowerOf(10, k));
  }
  return static_cast<float>(sum) * (negative ? -1.0f : 1.0f);
}

template <class T>
int CheckRange(int result, float value, T minimum, T maximum) {
  if (minimum == maximum) return result;
  if (value < static_cast<float>(minimum)) return EDIT_BELOW_MINIMUM;
  if (value > static_cast<float>(maximum)) return EDIT_ABOVE_MAXIMUM;
  return result;
}

// What sets the unsigned and the signed integer editor apart.
struct WholeRules {
  int maxDigits;
  bool sign;  // a leading "-" may be typed; key code 0 is ignored without a beep
};
constexpr WholeRules kUnsignedRules = {5, false};
constexpr WholeRules kSignedRules = {6, true};

// The integer editor: stores the low 16 bits of the typed value and checks the full value.
int EditWhole(const WholeRules& rules, int digits, ExitKeySet exitKeys, char stopChar, int beep,
              EraseMode eraseMode, uint16_t* bits, int stayOpen, int32_t minimum, int32_t maximum) {
  if (digits < 1 || digits > rules.maxDigits) return EDIT_BAD_LENGTH;
  if (maximum < minimum) return EDIT_BAD_RANGE;
  Typed typed;
  const auto accept = [&](int key) {
    return IsDigit(key) || (rules.sign && key == '-' && typed.length == 0);
  };
  const int result = RunKeyLoop(typed, digits, exitKeys, stopChar, beep, eraseMode, stayOpen,
                                rules.sign, accept, [](char) {});
  const bool negative = typed.length > 0 && typed.text[0] == '-';
  const float total = DigitTotal(typed, negative ? 1 : 0);
  const int32_t whole = static_cast<int32_t>(total) * (negative ? -1 : 1);
  *bits = static_cast<uint16_t>(static_cast<uint32_t>(whole));
  return CheckRange(result, negative ? -total : total, minimum, maximum);
}

}  // namespace

float PowerOf(int base, int exponent) {
  if (exponent < 0) return -1.0f;
  float power = 1.0f;
  for (int i = 0; i < exponent; ++i) power *= static_cast<float>(base);
  return power;
}

int EditReal(int integerDigits, int fractionDigits, ExitKeySet exitKeys, char stopChar, int beep,
             EraseMode eraseMode, float* value, int stayOpen, float minimum, float maximum) {
  if (integerDigits < 0 || fractionDigits < 0 || integerDigits + fractionDigits > kMaxRealLength) {
    return EDIT_BAD_LENGTH;
  }
  if (minimum > maximum) return EDIT_BAD_RANGE;
  Typed typed;
  int point = -1;  // characters typed after the point, −1 while there is none
  const auto accept = [&](int key) {
    if (key == '-') return typed.length == 0;
    if (key == '.') {
      if (point != -1) return false;
      point = 0;
      return true;
    }
    if (!IsDigit(key)) return false;
    if ((point == -1 && typed.length == integerDigits) || point == fractionDigits) return false;
    if (point != -1) ++point;
    return true;
  };
  const auto erased = [&](char) {
    if (point != -1) --point;
  };
  const int result = RunKeyLoop(typed, integerDigits + fractionDigits + 1, exitKeys, stopChar, beep,
                                eraseMode, stayOpen, true, accept, erased);
  *value = RealValue(typed, point);
  return CheckRange(result, *value, minimum, maximum);
}

int EditUnsigned(int digits, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
                 uint16_t* value, int stayOpen, uint16_t minimum, uint16_t maximum) {
  return EditWhole(kUnsignedRules, digits, exitKeys, stopChar, beep, eraseMode, value, stayOpen,
                   minimum, maximum);
}

int EditSigned(int digits, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
               int16_t* value, int stayOpen, int16_t minimum, int16_t maximum) {
  uint16_t bits = static_cast<uint16_t>(*value);
  const int result = EditWhole(kSignedRules, digits, exitKeys, stopChar, beep, eraseMode, &bits,
                               stayOpen, minimum, maximum);
  *value = static_cast<int16_t>(bits);
  return result;
}
