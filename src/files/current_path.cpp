#include "files/current_path.h"

#include <cstring>

#include "program_menus/menu_titles.h"
#include "tui/entry/cursor_shape.h"
#include "tui/entry/line_editor.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/window.h"

CurrentPathRecord CurrentPath = {"", "./", "./"};

namespace {

// Takes a path ending with "/" apart: the drive up to a colon in its first two characters, the
// directory up to and including the last "/". false, with nothing changed, when the directory
// does not fit its field.
bool SetCurrentPath(const char* path) {
  size_t driveLength = 0;
  if (path[0] == ':') {
    driveLength = 1;
  } else if (path[0] && path[1] == ':') {
    driveLength = 2;
  }
  const char* rest = path + driveLength;
  const char* slash = std::strrchr(rest, '/');
  const size_t directoryLength = slash ? static_cast<size_t>(slash - rest) + 1 : 0;
  if (directoryLength >= PATH_DIRECTORY_SIZE) return false;
  std::memcpy(CurrentPath.drive, path, driveLength);
  CurrentPath.drive[driveLength] = '\0';
  std::memcpy(CurrentPath.directory, rest, directoryLength);
  CurrentPath.directory[directoryLength] = '\0';
  return true;
}

}  // namespace

void InitCurrentPath() {
  char cwd[PATH_FIELD_LENGTH + 2];  // the field's text and a zero, or one character too many
  if (pc::GetWorkingDirectory(cwd, sizeof cwd) == pc::DOS_OK) {
    size_t length = std::strlen(cwd);
    if (cwd[length - 1] != '/' && length < static_cast<size_t>(PATH_FIELD_LENGTH)) {
      cwd[length++] = '/';
      cwd[length] = '\0';
    }
    if (cwd[length - 1] == '/' && length <= static_cast<size_t>(PATH_FIELD_LENGTH) &&
        SetCurrentPath(cwd)) {
      BuildPath("", "");
      return;
    }
  }
  SetCurrentPath("./");
  BuildPath("", "");
}

const char* BuildPath(const char* baseName, const char* extension) {
  const size_t lengths[] = {std::strlen(CurrentPath.drive), std::strlen(CurrentPath.directory),
                            std::strlen(baseName), std::strlen(extension)};
  const char* parts[] = {CurrentPath.drive, CurrentPath.directory, baseName, extension};
  char* out = CurrentPath.fullPath;
  size_t used = 0;
  for (int i = 0; i < 4; ++i) {
    if (used + lengths[i] >= PATH_FULL_SIZE) {
      out[0] = '\0';
      return out;
    }
    std::memcpy(out + used, parts[i], lengths[i]);
    used += lengths[i];
  }
  out[used] = '\0';
  return out;
}

void PathCommand() {
  // Room for the field's text, a "/" added after it and the zero.
  char text[PATH_FIELD_LENGTH + 2] = {};
  std::strncat(text, CurrentPath.drive, PATH_FIELD_LENGTH);
  std::strncat(text, CurrentPath.directory, PATH_FIELD_LENGTH - std::strlen(text));

  Window* w = OpenWindow(3, 3, 5, 44, FRAME_SINGLE, WindowColors.fg, WindowColors.bg,
                         WindowColors.fg, WindowColors.bg);
  if (w) {
    WindowGoto(w, 0, 0);
    WindowPrint(w, " Current path = ", WindowColors.fg, WindowColors.bg);
    WindowGoto(w, 0, 16);
    ShowCursor();
    const int result = EditLine(PATH_FIELD_LENGTH, 0, EXIT_ENTER, KEYCODE_ESCAPE, 1, ERASE_BOTH,
                                text, 1, FieldColors.fg, FieldColors.bg, PATH_FIELD_WIDTH);
    HideCursor();
    const size_t length = std::strlen(text);
    if (result == KEYCODE_ENTER && length >= 2) {
      if (text[length - 1] != '/') {
        text[length] = '/';
        text[length + 1] = '\0';
      }
      if (SetCurrentPath(text)) BuildPath("", "");
    }
    CloseWindow(w);
  }
  ReopenMenu(MENU_FILE);
}
