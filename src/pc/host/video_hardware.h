// The display adapter's registers: the CRT controller (index/data at 0x3D4/0x3D5, status at 0x3DA;
// 0x3B4/0x3B5/0x3BA on a monochrome adapter) and the CGA mode-control register (0x3D8).
#pragma once

#include <cstdint>

namespace pc {

// The mode-control register: 80 columns, video on, and the blink bit (attribute bit 7 blinks;
// clear, it gives bright backgrounds). The BIOS leaves both adapters with this value.
inline constexpr uint8_t MODE_CONTROL_BLINK = 0x20;
inline constexpr uint8_t MODE_CONTROL_AT_START = 0x01 | 0x08 | MODE_CONTROL_BLINK;

void InstallVideoHardware(bool monochromeAdapter);
void RemoveVideoHardware();

bool MonochromeAdapter();
uint16_t TextSegment();        // MONO_TEXT_SEGMENT or COLOUR_TEXT_SEGMENT
uint16_t CrtcCursorLocation();  // registers 14 and 15: cell index of the hardware cursor
uint8_t CrtcRegister(int index);
void SetCrtcRegister(int index, uint8_t value);
bool CursorShown();            // the cursor start/end lines describe a visible cursor
bool BlockCursor();            // a tall cursor rather than an underline
bool BlinkEnabled();           // attribute bit 7 blinks (else: bright background)
void SetBlinkEnabled(bool on);

}  // namespace pc
