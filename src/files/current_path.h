// Folder files/: the disk files: the current path, the directory view, setup files, and the
// save questions and name prompt that the trend save shares. They stand on model/, the virtual
// PC's file primitives and tui/. What the screen shows under them is the program's: a file
// command asks for it to be drawn again through the hook that app/ installs (screen_redraw.h),
// so files/ needs nothing of screens/.
//
// The current path: the drive and directory that every file command works in. Start-up takes it
// from the host's working directory (the program never changes that); the File menu's Path
// command lets the user type another one.
//
// On the host "/" is the separator and the directory always ends with one; it starts with one
// when absolute, and a relative directory is relative to the working directory. The drive is
// empty unless the user types one ("D:"): it is kept and shown as typed, but the host has no
// drives, so a path with a drive fails in every file command (saving asks the disk-error
// question, listing finds no files) until a directory without one is typed.
#pragma once

#include <cstddef>

#include "pc/dos_files.h"

inline constexpr size_t PATH_DRIVE_SIZE = 3;       // "D:" and its zero
inline constexpr size_t PATH_DIRECTORY_SIZE = 66;  // directory, "/" at the end, and its zero
// The Path command's field: at most this many characters of drive and directory. A working
// directory longer than that is used as "./", so that the field always shows the whole path.
inline constexpr int PATH_FIELD_LENGTH = 58;
inline constexpr int PATH_FIELD_WIDTH = 23;  // columns of the field on the screen
// The longest extension a caller adds (".cfg", ".txt", "*.*").
inline constexpr size_t PATH_EXTENSION_LENGTH = 7;
// Room for drive, directory, a host file name (a name the directory view chose) and extension.
inline constexpr size_t PATH_FULL_SIZE = PATH_DRIVE_SIZE - 1 + PATH_DIRECTORY_SIZE - 1 +
                                         pc::DOS_NAME_SIZE - 1 + PATH_EXTENSION_LENGTH + 1;

struct CurrentPathRecord {
  char drive[PATH_DRIVE_SIZE];
  char directory[PATH_DIRECTORY_SIZE];
  char fullPath[PATH_FULL_SIZE];  // the last path BuildPath composed
};

extern CurrentPathRecord CurrentPath;

// From the host's working directory, with "/" added: "/home/tech/setups/". "./" when the working
// directory is longer than the Path field holds or cannot be read.
void InitCurrentPath();
// The File menu's Path command: edits drive and directory in a one-line window; Enter takes a
// text of 2 or more characters (a "/" added when it has none at its end), Escape keeps the path.
// Opens the File menu again afterwards.
void PathCommand();
// drive + directory + baseName + extension into fullPath, which it answers. A composition that
// does not fit leaves fullPath empty: every file primitive then fails on it with a DOS error.
const char* BuildPath(const char* baseName, const char* extension);
