#include "screens/field_helpers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/cell_text.h"
#include "pc/safe_point.h"
#include "tui/entry/cursor_shape.h"
#include "tui/entry/field_editor.h"
#include "tui/entry/numeric_editors.h"
#include "tui/menus/ask_box.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/notice.h"
#include "tui/screen/shadow.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

namespace {

constexpr char kStopChar = KEYCODE_ESCAPE;
constexpr int kBeep = 0;
constexpr int kStayOpen = 1;

constexpr int kNoticeRow = 8, kNoticeCol = 30;
constexpr uint32_t kNoticeShowMs = 3000;

// Room for the old values the helpers format (the keyboard buffer takes the first 15 keys).
constexpr int kOldValueSize = 64;

// A text is typed in when every character is taken as typed: none is a control character (the
// editor refuses those, and Ctrl+C, Backspace, Tab, Enter and Escape would end or change the
// edit). What does not fit the field the editor refuses, so the field keeps what fits.
bool TypesAsText(const std::string& text) {
  for (char c : text) {
    if (IsControlCharacter(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

// Paints the field's cells for editing (characters kept: a typed-in value is echoed over them),
// puts the cursor on the first one and types the old value in, when there is one.
void OpenField(int row, int col, int cells, const char* oldValue) {
  FillAttr(row, col, row, col + cells - 1, FieldColors.fg, FieldColors.bg);
  SetCursor(row, col);
  if (oldValue) QueueKeys(oldValue);
  ShowCursor();
}

// The cells of a field whose old value cannot be typed in, so that it shows empty.
void BlankField(int row, int col, int cells) {
  SetCursor(row, col);
  RepeatCharAttr(cells, ' ', FieldColors.fg, FieldColors.bg);
}

void CloseField(int row, int col, int cells, const ColorPair& formColors) {
  HideCursor();
  FillAttr(row, col, row, col + cells - 1, formColors.fg, formColors.bg);
}

// A whole-number field of width cells: old (null for none) typed in, the editor keeping the
// digits that fit; edit runs the editor on a copy of *value, which is stored when the edit is
// taken.
template <class Number, class Edit>
int EditNumberField(int row, int col, int width, const char* old, Number* value,
                    const ColorPair& formColors, Edit edit) {
  OpenField(row, col, width, old);
  Number typed = *value;
  const int result = edit(&typed);
  if (FieldValueTaken(result)) *value = typed;
  CloseField(row, col, width, formColors);
  return result;
}

}  // namespace

int FieldValueTaken(int result) { return result > 0 && result != KEYCODE_ESCAPE ? 1 : 0; }

int EditTextField(int row, int col, int width, std::string* text, const char* format,
                  const ColorPair& formColors) {
  if (width < 1 || width > KEY_QUEUE_CAPACITY) return EDIT_BAD_LENGTH;
  const int cells = width + 1;
  const bool typedIn = TypesAsText(*text);
  if (!typedIn) BlankField(row, col, cells);
  OpenField(row, col, cells, typedIn ? text->c_str() : nullptr);
  char buffer[KEY_QUEUE_CAPACITY + 2] = {};
  const int result =
      EditText(width, EXIT_TEXT_FIELD, kStopChar, kBeep, ERASE_BOTH, buffer, kStayOpen);
  if (FieldValueTaken(result)) *text = buffer;
  CloseField(row, col, cells, formColors);
  SetCursor(row, col);
  PrintFormatted(0, formColors.fg, formColors.bg, format, text->substr(0, width).c_str());
  return result;
}

int EditRealField(int row, int col, int integerDigits, int fractionDigits, float* value,
                  float minimum, float maximum, const char* format, const ColorPair& formColors) {
  const int cells = integerDigits + fractionDigits + 1;
  char old[kOldValueSize] = {};
  bool typedIn = false;
  if (!std::isfinite(*value)) {
    BlankField(row, col, cells);
  } else if (*value > 0.0f) {
    // Typed in as formatted; the editor keeps the digits that fit (12.5 in one integer digit
    // and four fraction digits: "1.5000").
    const int n = std::snprintf(old, sizeof old, format, static_cast<double>(*value));
    typedIn = n > 0;
  }
  OpenField(row, col, cells, typedIn ? old : nullptr);
  float typed = *value;
  const int result = EditReal(integerDigits, fractionDigits, EXIT_NUMERIC_FIELD, kStopChar, kBeep,
                              ERASE_BOTH, &typed, kStayOpen, minimum, maximum);
  if (FieldValueTaken(result)) *value = typed;
  CloseField(row, col, cells, formColors);
  return result;
}

int EditSignedField(int row, int col, int width, int16_t* value, int16_t minimum, int16_t maximum,
                    const ColorPair& formColors) {
  char old[kOldValueSize] = {};
  std::snprintf(old, sizeof old, "%d", *value);
  return EditNumberField(row, col, width, *value > 0 ? old : nullptr, value, formColors,
                         [&](int16_t* typed) {
                           return EditSigned(width, EXIT_NUMERIC_FIELD, kStopChar, kBeep,
                                             ERASE_BOTH, typed, kStayOpen, minimum, maximum);
                         });
}

int EditUnsignedField(int row, int col, int width, uint16_t* value, uint16_t minimum,
                      uint16_t maximum, const ColorPair& formColors) {
  char old[kOldValueSize] = {};
  std::snprintf(old, sizeof old, "%0*u", width, unsigned{*value});
  return EditNumberField(row, col, width, old, value, formColors, [&](uint16_t* typed) {
    return EditUnsigned(width, EXIT_NUMERIC_FIELD, kStopChar, kBeep, ERASE_BOTH, typed, kStayOpen,
                        minimum, maximum);
  });
}

int EditByteField(int row, int col, int width, uint8_t* value, uint8_t minimum, uint8_t maximum,
                  const ColorPair& formColors) {
  uint16_t copy = *value;
  const int result = EditUnsignedField(row, col, width, &copy, minimum, maximum, formColors);
  if (FieldValueTaken(result)) *value = static_cast<uint8_t>(copy);
  return result;
}

int ConfirmWrite(const char* const* lines, int lineCount) {
  FlushKeys();
  QueueKeys("\t");  // the box reads it first and opens on "NO"
  return AskBox(YesNo, 3, 24, FRAME_SINGLE, AlertColors.fg, AlertColors.bg, AlertButtonColors.fg,
                AlertButtonColors.bg, lines, lineCount) == 0
             ? 1
             : 0;
}

int ConfirmDownload() {
  static const char* const kQuestion[] = {"  DOWNLOAD CHANGES TO KVT?"};
  return ConfirmWrite(kQuestion, 1);
}

void WindowShadowsOff() { SetShadow(SHADOW_NONE, CGA_LIGHT_GREY, CGA_BLACK, 0); }
void WindowShadowsOn() { SetShadow(SHADOW_BELOW_RIGHT, CGA_LIGHT_GREY, CGA_BLACK, 0); }

void ShowCommandNotice(const char* text) {
  Window* window = nullptr;
  OpenNotice(&window, text, kNoticeRow, kNoticeCol);
  pc::Delay(kNoticeShowMs);
  CloseWindow(window);
}

void PutCells(int row, int col, int width, const ColorPair& colors, const char* text) {
  SetCursor(row, col);
  PrintFormatted(0, colors.fg, colors.bg, "%-*.*s", width, width, text);
}

void PutFormattedCells(int row, int col, int width, const ColorPair& colors, const char* format,
                       ...) {
  va_list values;
  va_start(values, format);
  const std::string cells = FormattedCellsV(width, format, values);
  va_end(values);
  PutCells(row, col, width, colors, cells.c_str());
}
