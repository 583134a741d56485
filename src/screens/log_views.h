// The fault log and alarm log views: read-only charts of the 20 entries held in the DeviceImage,
// one column per entry, with a column cursor whose entry's time stamp stands in the title. They
// do not talk to the monitor.
//
// Whatever the logs hold, nothing is written outside the chart: a currentEntry above 19 starts
// the cursor on entry 0, and an alarm state outside the AlarmState table shows as "?".
#pragma once

// The Diagnostics menu's Faults command: which faults were active in each entry. Escape closes
// the view and queues "d" so that the Diagnostics pull-down opens again.
void FaultsCommand();
// The KVT menu's Alarm Log command: the alarm state of every zone in each entry. Escape closes
// the view and queues "k" so that the KVT pull-down opens again.
void AlarmLogCommand();

// The next key, waited for with the idle task running (the clock line goes on): a character's
// code, or an extended key as the negative of its scan code (Ctrl+C and Ctrl+Break −3). The
// read-only views take keys through it.
int ReadViewKey();
