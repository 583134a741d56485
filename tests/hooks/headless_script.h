// The headless machine scripted by a test: the test types keys into the keyboard (at once or when
// the virtual clock reaches a time) and reads text memory back as text and attributes. Every
// test program links it; it installs its front end for every headless machine started.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::headless {

// Keys typed now (they wait behind the keys already typed).
void TypeText(std::string_view text);       // code page 437 characters
void TypeKey(uint8_t character, uint8_t scanCode);
void TypeExtended(uint8_t scanCode);        // Up, F2, …: character 0
// A key typed when the clock reaches atMs (NowMs).
void TypeKeyAt(uint64_t atMs, uint8_t character, uint8_t scanCode);

void MoveMouse(int row, int col, int buttons);  // to the cell, with the button bits

// Text memory of the active adapter, page 0.
std::string ScreenRow(int row);            // 80 code page 437 bytes
std::string ScreenText(int row, int col, int length);
uint8_t CharAt(int row, int col);
uint8_t AttrAt(int row, int col);
// Where the hardware cursor is and whether it shows.
int CursorRow();
int CursorCol();
bool CursorVisible();

// How long the program may wait for a key no test will type before the test is stopped as hung
// (virtual milliseconds; default one day).
void SetStarvationLimit(uint64_t ms);

}  // namespace pc::headless
