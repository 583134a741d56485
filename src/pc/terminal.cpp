#include "pc/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/video_hardware.h"

namespace pc {
namespace {

termios gSavedTermios{};
volatile bool gTermiosSaved = false;
volatile bool gTerminalTaken = false;

constexpr char kMouseOn[] = "\033[?1003h";
constexpr char kMouseOff[] = "\033[?1003l\033[?1002l\033[?1000l\033[?1006l";

void WriteRaw(const char* s) {
  const ssize_t r = write(STDOUT_FILENO, s, std::strlen(s));
  (void)r;
}

// CGA colour number → curses colour number (CGA: blue is 1 and red 4; curses: the other way).
int CursesColour(int cga, bool sixteen) {
  static const int base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  const int c = base[cga & 7];
  return (cga & 8) && sixteen ? c + 8 : c;
}

struct CellLook {
  uint8_t ch = 0;
  uint8_t attr = 0;
  bool pointer = false;
  bool operator==(const CellLook&) const = default;
};

class TerminalFrontEnd final : public FrontEnd {
 public:
  SCREEN* screen = nullptr;
  bool sixteen = false;
  CellLook shown[25][80];
  bool shownValid = false;
  bool tooSmall = false;
  int cursorState = -1;  // curs_set value last given
  int cursorRow = -1, cursorCol = -1;
  uint64_t lastPresentMs = 0;
  int mouseButtons = 0;

  bool Start(std::string* error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      *error = "kvt is a full-screen program: run it in a terminal (standard input and output "
               "must be a terminal).";
      return false;
    }
    if (tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gTermiosSaved = true;
    std::setlocale(LC_ALL, "");
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
      *error = "TERM is not set: kvt cannot tell what terminal this is (try TERM=xterm-256color).";
      return false;
    }
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
      *error = std::string("the terminal type \"") + term + "\" is not known to ncurses.";
      return false;
    }
    gTerminalTaken = true;
    set_term(screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    cursorState = 0;
    if (has_colors()) {
      start_color();
      sixteen = COLORS >= 16;
    }
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    std::fputs(kMouseOn, stdout);
    std::fflush(stdout);
    return true;
  }

  int InputFd() const override { return STDIN_FILENO; }

  void Shutdown() override {
    if (!screen) return;
    std::fputs(kMouseOff, stdout);
    std::fflush(stdout);
    curs_set(1);
    endwin();
    delscreen(screen);
    screen = nullptr;
    gTerminalTaken = false;
    std::fflush(stdout);
  }

  void Bell() override {
    if (screen) beep();
  }

  void TakeMouse() {
    MEVENT ev{};
    while (getmouse(&ev) == OK) {
      const mmask_t b = ev.bstate;
      if (b & BUTTON1_PRESSED) mouseButtons |= 1;
      if (b & BUTTON1_RELEASED) mouseButtons &= ~1;
      if (b & BUTTON3_PRESSED) mouseButtons |= 2;
      if (b & BUTTON3_RELEASED) mouseButtons &= ~2;
      if (b & (BUTTON1_CLICKED | BUTTON3_CLICKED)) {
        // A whole click in one event: show the press now, the release at the next poll.
        mouseButtons |= (b & BUTTON1_CLICKED) ? 1 : 2;
      }
      const int col = ev.x < 0 ? 0 : (ev.x > 79 ? 79 : ev.x);
      const int row = ev.y < 0 ? 0 : (ev.y > 24 ? 24 : ev.y);
      MouseHostInput(col * 8, row * 8, mouseButtons);
    }
  }

  static void PushKeyCode(int key) {
    switch (key) {
      case KEY_UP: PushExtendedKey(scan::kUp); break;
      case KEY_DOWN: PushExtendedKey(scan::kDown); break;
      case KEY_LEFT: PushExtendedKey(scan::kLeft); break;
      case KEY_RIGHT: PushExtendedKey(scan::kRight); break;
      case KEY_HOME: PushExtendedKey(scan::kHome); break;
      case KEY_END: PushExtendedKey(scan::kEnd); break;
      case KEY_PPAGE: PushExtendedKey(scan::kPageUp); break;
      case KEY_NPAGE: PushExtendedKey(scan::kPageDown); break;
      case KEY_IC: PushExtendedKey(scan::kInsert); break;
      case KEY_DC: PushExtendedKey(scan::kDelete); break;
      case KEY_BTAB: PushExtendedKey(scan::kShiftTab); break;
      case KEY_BACKSPACE: PushKey(8, scan::kBackspace); break;
      case KEY_ENTER: PushKey(13, scan::kEnter); break;
      default:
        if (key >= KEY_F(1) && key <= KEY_F(10)) {
          PushExtendedKey(static_cast<uint8_t>(scan::kF1 + (key - KEY_F(1))));
        }
        // Keys with no PC equivalent (F11, F12, keypad extras, …) are dropped.
        break;
    }
  }

  static void PushCharacterKey(wint_t ch) {
    if (ch == 127) {
      PushKey(8, scan::kBackspace);
      return;
    }
    const int byte = UnicodeToCp437(static_cast<char32_t>(ch));
    if (byte < 0) return;  // no such character in code page 437
    PushCharacter(static_cast<uint8_t>(byte));
  }

  bool PollInput(uint64_t) override {
    if (!screen) return false;
    bool any = false;
    wint_t ch = 0;
    for (int guard = 0; guard < 4096; ++guard) {
      const int r = wget_wch(stdscr, &ch);
      if (r == ERR) break;
      any = true;
      if (r == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
          shownValid = false;
        } else if (ch == KEY_MOUSE) {
          TakeMouse();
        } else {
          PushKeyCode(static_cast<int>(ch));
        }
      } else {
        PushCharacterKey(ch);
      }
    }
    return any;
  }

  void DrawCell(int row, int col, const CellLook& look) {
    const bool blink = BlinkEnabled();
    uint8_t attr = look.attr;
    if (look.pointer) attr ^= 0x77;
    attr_t extra = A_NORMAL;
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x0F;
    if (MonochromeAdapter()) {
      const bool reverse = (attr & 0x77) == 0x70;
      const bool hidden = (attr & 0x77) == 0;
      fg = hidden ? 0 : (reverse ? 0 : 7);
      bg = reverse ? 7 : 0;
      if (attr & 0x08) extra |= A_BOLD;
      if ((attr & 0x07) == 1) extra |= A_UNDERLINE;
      if ((attr & 0x80) && blink) extra |= A_BLINK;
      if ((attr & 0x80) && !blink) bg = reverse ? 15 : 8;
    } else if (blink) {
      if (bg & 8) extra |= A_BLINK;
      bg &= 7;
    }
    if (!sixteen) {
      if (fg & 8) extra |= A_BOLD;
      fg &= 7;
      bg &= 7;
    }
    int pair = 0;
    if (has_colors()) pair = alloc_pair(CursesColour(fg, sixteen), CursesColour(bg, sixteen));
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(look.ch)), 0};
    cchar_t cell{};
    setcchar(&cell, text, extra, static_cast<short>(pair > 0 ? pair : 0), nullptr);
    mvadd_wch(row, col, &cell);
  }

  void ShowTooSmall() {
    erase();
    char line[160];
    std::snprintf(line, sizeof line,
                  "kvt needs a terminal of at least 80 x 25; this one is %d x %d. Please make it "
                  "larger.",
                  COLS, LINES);
    mvaddnstr(0, 0, line, COLS);
    curs_set(0);
    cursorState = 0;
    refresh();
  }

  void Present(bool idle) override {
    if (!screen) return;
    const uint64_t now = NowMs();
    if (!idle && now - lastPresentMs < 15) return;
    lastPresentMs = now;
    if (LINES < 25 || COLS < 80) {
      if (!tooSmall || !shownValid) ShowTooSmall();
      tooSmall = true;
      shownValid = true;
      return;
    }
    if (tooSmall || !shownValid) {
      erase();
      clearok(curscr, TRUE);
      tooSmall = false;
      for (auto& row : shown) {
        for (auto& c : row) c = CellLook{0, 0xFF, true};
      }
    }
    const uint8_t* memory = RealPointer(TextSegment(), 0);
    const MouseDriverState& mouse = MouseDriver();
    const bool pointerShown = MousePointerShown();
    const int pointerRow = mouse.y / 8, pointerCol = mouse.x / 8;
    bool changed = !shownValid;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        CellLook look{memory[(r * 80 + c) * 2], memory[(r * 80 + c) * 2 + 1],
                      pointerShown && r == pointerRow && c == pointerCol};
        if (!(look == shown[r][c])) {
          DrawCell(r, c, look);
          shown[r][c] = look;
          changed = true;
        }
      }
    }
    shownValid = true;
    const int location = CrtcCursorLocation();
    const bool cursorOn = CursorShown() && location < 80 * 25;
    const int wantState = cursorOn ? (BlockCursor() ? 2 : 1) : 0;
    const int row = location / 80, col = location % 80;
    if (cursorOn && (row != cursorRow || col != cursorCol)) changed = true;
    if (wantState != cursorState) {
      curs_set(wantState);
      cursorState = wantState;
      changed = true;
    }
    if (!changed) return;
    if (cursorOn) {
      move(row, col);
      cursorRow = row;
      cursorCol = col;
    }
    refresh();
  }
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(std::string* error) {
  auto fe = std::make_unique<TerminalFrontEnd>();
  if (!fe->Start(error)) return nullptr;
  return fe;
}

void EmergencyTerminalRestore() {
  if (!gTerminalTaken) return;
  WriteRaw(kMouseOff);
  WriteRaw("\033[0m\033[?25h\033[?1049l\r\n");
  if (gTermiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

}  // namespace pc
