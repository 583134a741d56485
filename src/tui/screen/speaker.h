// Tones on the PC speaker: timer channel 2 and the speaker gate, timed by the BIOS tick counter.
#pragma once

// frequency 19 Hz or more (0 only waits); ticks of the BIOS timer (about 54.9 ms each).
void Tone(int frequency, int ticks);
void ErrorBeep();  // 500 Hz, 4 ticks: a refused key or selection
void AlertTone();  // 500 Hz, 9 ticks: the link error notice, the file error boxes
void ClickTone();  // 500 Hz, 2 ticks: a field editor's refused key
