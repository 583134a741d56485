// Number editors on the field-editor protocol: a real with sign, integer part and fraction, an
// unsigned and a signed 16-bit integer. Each edits at the cursor from an empty field, takes only
// the characters a number can have, and when the edit ends (exit key, stop character, or a digit
// that fills the field with stayOpen 0) turns what was typed into the value, stores it through
// the pointer and checks it against the range.
//
// Results: the exit key's or stop character's code or EDIT_FIELD_FULL; EDIT_BAD_LENGTH or
// EDIT_BAD_RANGE before any key is read, with the value untouched; EDIT_BELOW_MINIMUM or
// EDIT_ABOVE_MAXIMUM after the value has been stored. A minimum equal to the maximum means no
// range. The typed characters stay inside the editor (at most 51); only the value is written:
// 4 bytes for EditReal, 2 for the others.
#pragma once

#include <cstdint>

#include "tui/entry/field_editor.h"

// 1.0 multiplied by base exponent times in single precision; −1.0 for a negative exponent.
float PowerOf(int base, int exponent);

// integerDigits and fractionDigits 0 or more with a sum of at most 50. A leading "-" takes one
// of the integer positions; one "." may be typed, after which only fractionDigits digits fit.
// The field is full at integerDigits + fractionDigits + 1 characters. "", "-" and "." give 0.0.
int EditReal(int integerDigits, int fractionDigits, ExitKeySet exitKeys, char stopChar, int beep,
             EraseMode eraseMode, float* value, int stayOpen, float minimum, float maximum);

// digits 1 to 5. An entry above 65535 stores its low 16 bits and is checked by its full value.
int EditUnsigned(int digits, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
                 uint16_t* value, int stayOpen, uint16_t minimum, uint16_t maximum);

// digits 1 to 6, a leading "-" counting as one. Stores the low 16 bits of the typed value and
// checks the full value.
int EditSigned(int digits, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
               int16_t* value, int stayOpen, int16_t minimum, int16_t maximum);
