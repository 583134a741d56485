// PIT channel 2 and the speaker gate (port 0x61). The terminal rings its bell once for every tone
// switched on; the program still waits the tone's duration itself.
#pragma once

#include <cstdint>

namespace pc {

void InstallSpeaker();
void RemoveSpeaker();
uint32_t TonesSounded();     // tones switched on since the machine started
uint32_t LastToneFrequency();  // Hz of the last tone, from channel 2's divisor

}  // namespace pc
