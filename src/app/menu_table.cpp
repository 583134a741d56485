/*
 * Holds the menu as data: for each title, the item texts, help lines and command functions sit in
 * parallel arrays, so one index ties a text to its help and its function. MenuTable joins those
 * arrays with counts written by hand, and TitleHelp holds the help for the titles themselves. The
 * shell passes both tables to MenuBar. Start-up picks a colour scheme and then calls
 * ApplyMenuColors, which copies that scheme into the tables before the menu first runs.
 */
#include "app/menu_table.h"

#include "app/shell.h"
#include "files/current_path.h"
#include "files/directory_view.h"
#include "files/setup_files.h"
#include "screens/device_commands.h"
#include "screens/edit_calibration.h"
#include "screens/edit_system.h"
#include "screens/edit_zones.h"
#include "screens/log_views.h"
#include "screens/sensor_view.h"
#include "screens/setup_sequences.h"
#include "screens/trend_log.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/shadow.h"

namespace {

// Help lines are stored as light grey on black; start-up gives them the scheme's colours.
constexpr HelpLine Title(const char* text) { return {text, CGA_LIGHT_GREY, CGA_BLACK, 2, 1}; }
constexpr HelpLine Item(const char* text) { return {text, CGA_LIGHT_GREY, CGA_BLACK, 24, 1}; }

const char* const kFileItems[] = {"Open Setup", "Save Setup", "Path", "Directory", "About"};
// Not const, unlike the item texts and commands, because ApplyMenuColors writes colours into the
// lines.
HelpLine gFileHelp[] = {
    Item("Get setup parameters from disk at the current path"),
    Item("Save setup parameters to disk at current path"),
    Item("Set the drive and subdirectory to use for disk operations"),
    Item("View the contents of disk at the current path"),
    Item("Information about the program"),
};
const MenuCommand kFileCommands[] = {OpenSetupCommand, SaveSetupCommand, PathCommand,
                                     DirectoryCommand, ShowAbout};

const char* const kEditItems[] = {"System", "Zones", "Calibration"};
HelpLine gEditHelp[] = {
    Item("Edit system parameters"),
    Item("Edit Zone parameters"),
    Item("Edit Cal or add new gas"),
};
const MenuCommand kEditCommands[] = {EditSystemCommand, EditZonesCommand, EditCalibrationCommand};

const char* const kKvtItems[] = {"Get Setup",      "Send Setup",    "Zone Hold", "Release Hold",
                                 "Get Trend data", "Set KVT clock", "Ack Alarm", "Alarm Log"};
HelpLine gKvtHelp[] = {
    Item("Read All Setup Data in KVT "),
    Item("Write Current Setup Data to KVT "),
    Item("Jump to Zone and Hold "),
    Item("Release Zone Hold Mode "),
    Item("Read Trend Log for a Zone "),
    Item("Set KVT Time and Date to PC Clock "),
    Item("Acknowlege Alarm on a single zone "),
    Item("View Alarm Log"),
};
// Position alone links the three KVT arrays: "Ack Alarm" has index 6, so its help is gKvtHelp[6]
// and its function AckAlarmCommand. An entry inserted in just one array shifts the later pairings
// with no compile error. GetSetup is also what StartUp calls for its first read.
const MenuCommand kKvtCommands[] = {GetSetup,           SendSetup,       ZoneHoldCommand,
                                    ReleaseHoldCommand, GetTrendCommand, SetClockCommand,
                                    AckAlarmCommand,    AlarmLogCommand};

const char* const kDiagnosticsItems[] = {"Faults", "Sensors", "Enter Service Mode",
                                         "Release Service Mode"};
HelpLine gDiagnosticsHelp[] = {
    Item("View fault log"),
    Item("View raw sensor data"),
    Item("Put KVT in SERVICE MODE (Alarms defeated, Measurements Stopped"),
    Item("Return to normal measurement mode"),
};
const MenuCommand kDiagnosticsCommands[] = {FaultsCommand, SensorsCommand, EnterServiceCommand,
                                            ReleaseServiceCommand};

const char* const kQuitItems[] = {"Exit Program"};
HelpLine gQuitHelp[] = {Item("Unsaved Data Will Be Lost!")};
const MenuCommand kQuitCommands[] = {ExitProgram};

}  // namespace

// Both numbers in an entry equal the length of its arrays, 8 and 8 for the KVT title, and must
// change with them. ApplyMenuColors runs up to itemCount: a count too high makes it write past the
// help array, one too low leaves the last lines in their starting colours.
MenuEntry MenuTable[MENU_TITLES] = {
    {MENU_TITLE_TEXTS[MENU_FILE], kFileItems, 5, 5, CGA_LIGHT_GREY, CGA_BLACK, FRAME_SINGLE,
     kFileCommands, gFileHelp},
    {MENU_TITLE_TEXTS[MENU_EDIT], kEditItems, 3, 3, CGA_LIGHT_GREY, CGA_BLACK, FRAME_SINGLE,
     kEditCommands, gEditHelp},
    {MENU_TITLE_TEXTS[MENU_KVT], kKvtItems, 8, 8, CGA_LIGHT_GREY, CGA_BLACK, FRAME_SINGLE,
     kKvtCommands, gKvtHelp},
    {MENU_TITLE_TEXTS[MENU_DIAGNOSTICS], kDiagnosticsItems, 4, 4, CGA_LIGHT_GREY, CGA_BLACK,
     FRAME_SINGLE, kDiagnosticsCommands, gDiagnosticsHelp},
    {MENU_TITLE_TEXTS[MENU_QUIT], kQuitItems, 1, 1, CGA_LIGHT_GREY, CGA_BLACK, FRAME_SINGLE,
     kQuitCommands, gQuitHelp},
};

HelpLine TitleHelp[MENU_TITLES] = {
    Title("Store, retrieve and erase data files on disk"),
    Title("View/Edit System Parameters"),
    Title("Read/Write Setup Data to KVT"),
    Title("View Faults or Sensor data"),
    Title("Exit KVT interface"),
};

// Copies colour values, so it must run after SelectColorScheme; a scheme selected later shows in
// the menu only once this has run again.
void ApplyMenuColors() {
  // Must list the help arrays in MenuTable's order, since t takes the array from here but the
  // count from MenuTable[t]. With gKvtHelp and gQuitHelp swapped, t = 2 would write eight lines
  // into an array of one.
  HelpLine* itemHelp[] = {gFileHelp, gEditHelp, gKvtHelp, gDiagnosticsHelp, gQuitHelp};
  for (int t = 0; t < MENU_TITLES; ++t) {
    TitleHelp[t].fg = HelpColors.fg;
    TitleHelp[t].bg = HelpColors.bg;
    for (int i = 0; i < MenuTable[t].itemCount; ++i) {
      itemHelp[t][i].fg = HelpColors.fg;
      itemHelp[t][i].bg = HelpColors.bg;
    }
    MenuTable[t].fg = WindowColors.fg;
    MenuTable[t].bg = WindowColors.bg;
  }
  SetShadow(SHADOW_BELOW_RIGHT, CGA_LIGHT_GREY, CGA_BLACK, 0);
}
