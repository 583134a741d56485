// The questions of the save commands, for setup files and trend files alike: whether to replace a
// file that exists, and whether to try again after a disk error.
#pragma once

// "FILE EXISTS, OVERWRITE ?" after a 200 ms pause. 0 YES, 1 NO (or −1 when the box cannot be
// opened: callers take anything but YES as NO).
int AskOverwrite();
// "DISK ERROR, CONTINUE ?": 0 YES, 1 NO (or −1, taken as NO).
int AskDiskError();
