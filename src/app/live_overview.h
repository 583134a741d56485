// The live overview (kvt --live): while the menu bar or one of its pull-downs waits for the user,
// never inside a command, the status block and the zone block are read every period and the
// overview's status values and zone table drawn again (under an open pull-down, which stays on
// top). The first read comes at the first wait of the menu, the next a period after the start of
// the one before (after its end when it took longer), and after a command a period after the
// command's end. A read never starts while a key waits; a key typed during one is acted on after
// it.
//
// The row 0 marker tells how the last read went: " LIVE " in the title colours reversed when both
// blocks came, " LOST " in the alert colours when one failed. A failed read shows no notice and
// sounds no tone (the port's trouble still goes on the bottom row), and reading goes on. A shown
// zone whose alarm state rises (NO ALARM, LEAK, SPILL, EVACUATE) from the image the read found
// sounds the alert tone, once a read.
//
// A read takes only the measured fields of the zones (flow, PPM, alarm, peak) into an image whose
// zones are known (read, opened or edited), so that an edit or an opened setup not yet sent keeps
// its setup fields; into zones not known it takes the whole block.
#pragma once

inline constexpr int LIVE_MARKER_ROW = 0;
inline constexpr int LIVE_MARKER_COLUMN = 62;  // between the title's name and the time
inline constexpr char LIVE_MARKER[] = " LIVE ";
inline constexpr char LOST_MARKER[] = " LOST ";

// Live reads every seconds from now on (the menu's wait hooks are set).
void StartLiveOverview(int seconds);
// No more live reads: the menu's wait hooks are taken away; the marker stays as it is.
void StopLiveOverview();
