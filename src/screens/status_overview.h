// Folder screens/: the screens and commands of the monitor: the status overview under everything,
// the edit forms and their field helpers, the log, sensor and trend views, Get and Send Setup,
// the device commands. They reach the monitor only through link/'s block operations, show and
// edit model/'s DeviceImage, draw with tui/, and save the trend file with files/' path,
// questions and name prompt. Only app/ uses them.
//
// The status overview: the program's background on rows 3 to 23 under the menu bar. A box on the
// left shows the monitor's system setup and live status, a table on the right one line per zone,
// all from the DeviceImage. It keeps no state: callers redraw whatever they changed.
//
// Every value has its own cells and never writes outside them, whatever the image holds: a text
// is cut to its cells, a number that does not fit them shows as '*'s, an enumeration value
// outside its table as "?".
#pragma once

// The fixed lines of the system box (column 2, 30 wide): labels, borders, the product name and
// the revision placeholder.
void DrawSystemFrame();
// The fixed lines of the zone table (column 33, 45 wide), which empties every value cell.
void DrawZoneFrame();
// The SystemParams values in the system box.
void DrawSystemValues();
// The StatusBlock values in the system box.
void DrawStatusValues();
// DrawZoneFrame, then the values of the configured zones (zoneCount of them, at most 16).
void DrawZoneTable();
// Every value of the overview: DrawSystemValues, DrawStatusValues, DrawZoneTable. The file
// commands' redraw (files/screen_redraw.h).
void DrawOverviewValues();
