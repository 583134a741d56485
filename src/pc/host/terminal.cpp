#include "pc/host/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/host/terminal_attributes.h"
#include "pc/host/terminal_cursor.h"
#include "pc/host/terminal_glyphs.h"
#include "pc/host/terminal_keys.h"
#include "pc/host/video_hardware.h"
#include "pc/word_wrap.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"

// Last: its capability macros (buttons, lines, …) would rename fields declared above.
#include <term.h>

namespace pc {
namespace {

termios gSavedTermios{};
volatile std::sig_atomic_t gTermiosSaved = 0;
volatile std::sig_atomic_t gTerminalTaken = 0;
int gTerminalFd = STDOUT_FILENO;  // where the emergency restore writes

// A window-size change, seen before curses takes note of it (curses' own handler is chained).
volatile std::sig_atomic_t gWindowChanged = 0;
struct sigaction gCursesWinch {};

void OnWindowChange(int sig) {
  gWindowChanged = 1;
  if (gCursesWinch.sa_handler != SIG_DFL && gCursesWinch.sa_handler != SIG_IGN) {
    gCursesWinch.sa_handler(sig);
  }
}

constexpr char kMouseOn[] = "\033[?1003h";
// The terminal's keypad-local string (rmkx), kept at start for the emergency restore.
char gKeypadOff[32] = "";
constexpr char kMouseOff[] = "\033[?1003l\033[?1002l\033[?1000l\033[?1006l";
// The terminal's own cursor style back, kept at start for the emergency restore; sent only while
// the program's style is in force.
char gCursorStyleOff[16] = "";
volatile std::sig_atomic_t gCursorStyled = 0;
constexpr int kCtrlC = 3, kCtrlZ = 26;

void WriteRaw(int fd, const char* s) {
  const ssize_t r = write(fd, s, std::strlen(s));
  (void)r;
}

// The terminal is this process group's to change: it is in the foreground, or the terminal is
// not its controlling terminal (job control does not apply).
bool OwnsTerminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

// A background process may still write when the terminal does not stop background output.
bool MayWriteToTerminal(int fd) {
  if (OwnsTerminal(fd)) return true;
  termios now{};
  return tcgetattr(fd, &now) == 0 && !(now.c_lflag & TOSTOP);
}

// Async-signal-safe: the modes the program set, off; the terminal's settings back when the
// terminal is the process's (a background process leaves them to the foreground job).
void RestoreTerminalModes(int fd) {
  if (!MayWriteToTerminal(fd)) return;
  WriteRaw(fd, kMouseOff);
  WriteRaw(fd, gKeypadOff);
  if (gCursorStyled) WriteRaw(fd, gCursorStyleOff);
  WriteRaw(fd, "\033[0m\033[?25h\033[?1049l\r\n");
  if (gTermiosSaved && OwnsTerminal(fd)) tcsetattr(fd, TCSANOW, &gSavedTermios);
}

// CGA colour number → curses colour number (CGA: blue is 1 and red 4; curses: the other way).
int CursesColour(int cga, bool sixteen) {
  static const int base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  const int c = base[cga & 7];
  return (cga & 8) && sixteen ? c + 8 : c;
}

bool Capable(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

struct CellLook {
  uint8_t ch = 0;
  uint8_t attr = 0;
  bool pointer = false;
  bool operator==(const CellLook&) const = default;
};

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  ~TerminalFrontEnd() override { Shutdown(); }

  bool Start(std::string* error) {
    if (!isatty(inFd_) || !isatty(outFd_)) {
      *error = "kvt is a full-screen program: run it in a terminal (standard input and output "
               "must be a terminal).";
      return false;
    }
    if (tcgetattr(inFd_, &gSavedTermios) == 0) gTermiosSaved = 1;
    gTerminalFd = outFd_;
    std::setlocale(LC_ALL, "");
    utf8_ = LocaleIsUtf8();
    typed_ = TypedBytes(utf8_);
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
      *error = "TERM is not set: kvt cannot tell what terminal this is (try TERM=xterm-256color).";
      return false;
    }
    in_ = fdopen(dup(inFd_), "r");
    out_ = fdopen(dup(outFd_), "w");
    if (!in_ || !out_) {
      *error = "the terminal cannot be opened for drawing.";
      CloseFiles();
      return false;
    }
    screen_ = newterm(nullptr, out_, in_);
    if (!screen_) {
      *error = std::string("the terminal type \"") + term + "\" is not known to ncurses.";
      CloseFiles();
      return false;
    }
    set_term(screen_);
    if (!Capable(cursor_address)) {
      *error = std::string("the terminal type \"") + term +
               "\" cannot place the cursor, so kvt cannot draw its screen on it (run it in a "
               "terminal such as xterm, or set TERM to what the terminal is).";
      delscreen(screen_);
      screen_ = nullptr;
      CloseFiles();
      if (gTermiosSaved) tcsetattr(inFd_, TCSANOW, &gSavedTermios);
      return false;
    }
    gTerminalTaken = 1;
    gKeypadOff[0] = '\0';
    if (Capable(keypad_local) && std::strlen(keypad_local) < sizeof gKeypadOff) {
      std::strcpy(gKeypadOff, keypad_local);
    }
    ChooseCursorShapes(term);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    DefineCommonKeySpellings();
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    cursorState_ = 0;
    if (has_colors()) {
      start_color();
      sixteen_ = COLORS >= 16;
    }
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    WriteOut(kMouseOn);
    struct sigaction winch {};
    winch.sa_handler = OnWindowChange;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &gCursesWinch);
    AskForRoom();
    return true;
  }

  int InputFd() const override { return inFd_; }

  int64_t MsUntilDue(uint64_t now) const override {
    if (ClickHeld()) {
      if (ProgramSawPointerAt(mouseEvents_.front()) || !ClickMayWait(now)) return 0;
      return static_cast<int64_t>(moveGivenMs_ + kClickHoldMs - now);
    }
    if (inputLeft_) return 0;
    return typed_.MsUntilSettled(now);
  }

  bool InForeground() const override { return OwnsTerminal(outFd_); }

  void Shutdown() override {
    if (!screen_) return;
    if (!gTerminalTaken || !OwnsTerminal(outFd_)) {
      // Stopped (the terminal was given back then) or in the background: the terminal is the
      // foreground job's, and curses' own restore would stop the process again (SIGTTOU).
      if (gTerminalTaken) RestoreTerminalModes(outFd_);
      Release();
      return;
    }
    // The terminal is left blank with the cursor at the top left: on a terminal without an
    // alternate screen this is what stays; on one with it, the screen from before comes back.
    // The clear is in the terminal's own colours, whatever its background is.
    if (has_colors()) use_default_colors();
    erase();
    move(0, 0);
    curs_set(1);
    refresh();
    GiveCursorStyleBack();
    WriteOut(kMouseOff);
    const bool giveSizeBack = resizeAsked_ && LINES == askedRows_ && COLS == askedCols_;
    // curses leaves the cursor on its screen's last row before leaving the alternate screen: with
    // a screen of one row, that is the top left.
    resizeterm(1, COLS);
    endwin();
    if (giveSizeBack) {
      char giveBack[32];
      std::snprintf(giveBack, sizeof giveBack, "\033[8;%d;%dt", oldRows_, oldCols_);
      WriteRaw(outFd_, giveBack);
    }
    Release();
  }

  void Suspend() override {
    if (!screen_) return;
    GiveCursorStyleBack();
    WriteOut(kMouseOff);
    endwin();
    gTerminalTaken = 0;
  }

  void Resume() override {
    if (!screen_) return;
    gTerminalTaken = 1;
    reset_prog_mode();
    shownValid_ = false;
    cursorState_ = -1;
    lastPresentMs_ = 0;
    // curses gives its own modes back at its first refresh, its mouse mode among them: ours goes
    // after it, for a terminal that keeps one tracking mode keeps the last one set.
    Present(true);
    WriteOut(kMouseOn);
    // The cursor as the program has it, whatever the terminal made of it while stopped.
    const char* cursor = cursorState_ == 0   ? cursor_invisible
                         : cursorState_ == 2 ? cursor_visible
                                             : cursor_normal;
    if (Capable(cursor)) WriteOut(cursor);
  }

  void Bell() override {
    if (screen_) beep();
  }

  bool PollInput(uint64_t now) override {
    if (!screen_) return false;
    inputLeft_ = false;
    if (pendingRelease_) {
      // The release of a click seen at the last poll; the input behind it waits one more poll.
      buttons_ &= ~pendingRelease_;
      pendingRelease_ = 0;
      MouseHostInput(pointerCol_ * MOUSE_UNITS_PER_CELL, pointerRow_ * MOUSE_UNITS_PER_CELL,
                     buttons_);
      inputLeft_ = true;
      return true;
    }
    if (gWindowChanged) {
      // Before any key is read: whether it may act depends on the new size.
      gWindowChanged = 0;
      winsize ws{};
      if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
          (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
      }
    }
    if (!mouseEvents_.empty()) {
      if (TakeMouseEvents(now)) return true;
      // A click waits for the program to see the pointer where it is; what came after waits too.
      if (!mouseEvents_.empty()) return false;
    }
    bool any = false, dropped = false;
    for (int guard = 0; guard < 4096; ++guard) {
      const int r = wgetch(stdscr);
      if (r == ERR) break;
      any = true;
      if (r == KEY_RESIZE) {
        shownValid_ = false;
        continue;
      }
      if (r == kCtrlZ) {
        RequestSuspend();
        continue;
      }
      if (TooSmall()) {
        // The screen is hidden: nothing typed or clicked may act on it blind.
        if (r == KEY_MOUSE) {
          MEVENT ev{};
          while (getmouse(&ev) == OK) {
          }
          continue;
        }
        if (r == kCtrlC) {
          RequestTermination(SIGINT);
          continue;
        }
        dropped = true;
        continue;
      }
      if (r >= KEY_MIN) {
        // What was typed before the key is complete.
        if (!typed_.Flush()) beep();
        if (r == KEY_MOUSE) {
          if (TakeMouseEvents(now) || !mouseEvents_.empty()) break;
        } else {
          PushCursesKey(r);
        }
      } else if (!typed_.Take(static_cast<uint8_t>(r), now)) {
        beep();  // a character that code page 437 has not: refused, as the program refuses keys
      }
    }
    if (!typed_.Settle(now)) beep();
    if (dropped) beep();
    return any;
  }

  void Present(bool idle) override {
    if (!screen_) return;
    const uint64_t now = NowMs();
    if (!idle && now - lastPresentMs_ < 15) return;
    lastPresentMs_ = now;
    if (TooSmall()) {
      if (!tooSmall_ || !shownValid_) ShowTooSmall();
      tooSmall_ = true;
      shownValid_ = true;
      return;
    }
    if (tooSmall_ || !shownValid_) {
      erase();
      clearok(curscr, TRUE);
      tooSmall_ = false;
      for (auto& row : shown_) {
        for (auto& c : row) c = CellLook{0, 0xFF, true};
      }
    }
    const uint8_t* memory = RealPointer(TextSegment(), 0);
    // The program's pointer is drawn only once the terminal has reported one, where it was last
    // reported: until then the terminal shows its own.
    const bool pointerShown = mouseSeen_ && MousePointerShown();
    bool changed = !shownValid_;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        CellLook look{memory[(r * 80 + c) * 2], memory[(r * 80 + c) * 2 + 1],
                      pointerShown && r == pointerRow_ && c == pointerCol_};
        if (!(look == shown_[r][c])) {
          DrawCell(r, c, look);
          shown_[r][c] = look;
          changed = true;
        }
      }
    }
    shownValid_ = true;
    const int location = CrtcCursorLocation();
    const bool inside = location >= 0 && location < 80 * 25;
    const bool cursorOn = CursorShown() && inside;
    // The block of insert mode: a cursor style where the terminal takes them, else curses'
    // "very visible" cursor (a block on the Linux console).
    const int wantState = cursorOn ? (BlockCursor() && !styles_.Supported() ? 2 : 1) : 0;
    const int row = inside ? location / 80 : 0, col = inside ? location % 80 : 0;
    if (row != cursorRow_ || col != cursorCol_) changed = true;
    if (wantState != cursorState_) {
      curs_set(wantState);
      cursorState_ = wantState;
      changed = true;
    }
    if (cursorOn && styles_.Supported()) {
      const int style = BlockCursor() ? kStyleBlock : kStyleUnderline;
      if (style != cursorStyle_) {
        WriteOut(style == kStyleBlock ? styles_.block.c_str() : styles_.underline.c_str());
        cursorStyle_ = style;
        gCursorStyled = 1;
      }
    }
    if (!changed) return;
    // The terminal's cursor goes back to the program's, shown or not, after cells were drawn.
    move(row, col);
    cursorRow_ = row;
    cursorCol_ = col;
    refresh();
  }

 private:
  int inFd_, outFd_;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool utf8_ = true;
  bool sixteen_ = false;
  CellLook shown_[25][80];
  bool shownValid_ = false;
  bool tooSmall_ = false;
  int cursorState_ = -1;  // curs_set value last given
  CursorStyles styles_;
  static constexpr int kStyleBlock = 1, kStyleUnderline = 2;
  int cursorStyle_ = -1;  // the style last sent, −1 the terminal's own
  int cursorRow_ = -1, cursorCol_ = -1;
  uint64_t lastPresentMs_ = 0;
  int buttons_ = 0;
  int pendingRelease_ = 0;  // buttons of a click whose release the next poll gives
  bool inputLeft_ = false;  // input was left for the next poll
  TypedBytes typed_{true};
  std::deque<MEVENT> mouseEvents_;  // taken from curses, not yet given to the driver
  // The first of mouseEvents_ changes the buttons where the program has not seen the pointer: its
  // position was given alone at moveGivenMs_, its buttons wait until the program has read it there.
  bool moveGiven_ = false;
  uint64_t moveGivenMs_ = 0;
  uint32_t keyboardLooksAtMove_ = 0;
  // How long such a click waits at most, and after how many looks for a key without a read of
  // the pointer it waits no more (a menu reads the pointer after every look).
  static constexpr uint64_t kClickHoldMs = 2000;
  static constexpr uint32_t kKeyboardLooksWithoutPointer = 4;
  bool mouseSeen_ = false;
  int pointerRow_ = 0, pointerCol_ = 0;
  bool resizeAsked_ = false;
  int oldRows_ = 0, oldCols_ = 0, askedRows_ = 0, askedCols_ = 0;

  static bool TooSmall() { return LINES < 25 || COLS < 80; }

  // curses' screen and the files under it go, without a byte to the terminal.
  void Release() {
    delscreen(screen_);
    screen_ = nullptr;
    gTerminalTaken = 0;
    sigaction(SIGWINCH, &gCursesWinch, nullptr);
    CloseFiles();
  }

  void WriteOut(const char* s) {
    std::fputs(s, out_);
    std::fflush(out_);
  }

  void CloseFiles() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    in_ = out_ = nullptr;
  }

  void ChooseCursorShapes(const char* term) {
    const auto entryString = [](const char* name) -> const char* {
      const char* s = tigetstr(name);
      return Capable(s) ? s : nullptr;
    };
    styles_ = ChooseCursorStyles(term, entryString("Ss"), entryString("Se"), std::getenv("TMUX"),
                                 std::getenv("VTE_VERSION"), std::getenv("WT_SESSION"));
    if (styles_.reset.size() >= sizeof gCursorStyleOff) styles_ = {};
    std::strcpy(gCursorStyleOff, styles_.reset.c_str());
    cursorStyle_ = -1;
    gCursorStyled = 0;
  }

  // The terminal's own cursor style back, when the program had set one.
  void GiveCursorStyleBack() {
    if (cursorStyle_ < 0) return;
    WriteOut(styles_.reset.c_str());
    cursorStyle_ = -1;
    gCursorStyled = 0;
  }

  // A terminal too small is first asked to become large enough (many honour the request).
  void AskForRoom() {
    if (!TooSmall()) return;
    oldRows_ = LINES;
    oldCols_ = COLS;
    askedRows_ = LINES < 25 ? 25 : LINES;
    askedCols_ = COLS < 80 ? 80 : COLS;
    char ask[32];
    std::snprintf(ask, sizeof ask, "\033[8;%d;%dt", askedRows_, askedCols_);
    WriteOut(ask);
    resizeAsked_ = true;
  }

  // Takes the mouse events that arrived into the driver in order, up to the first that changes the
  // buttons: one change per poll, so the program sees every press and every release. A button
  // that changes on a cell the program has not seen the pointer on (a terminal that reports no
  // motion before a click) comes after the move there has been read, so that a click acts on
  // what is under it. true when the driver got something and events were left for the next poll;
  // false with events left while a click waits.
  bool TakeMouseEvents(uint64_t now) {
    // curses hands out the newest event first.
    const size_t queued = mouseEvents_.size();
    MEVENT ev{};
    while (getmouse(&ev) == OK) mouseEvents_.insert(mouseEvents_.begin() + queued, ev);
    while (!mouseEvents_.empty()) {
      const MEVENT next = mouseEvents_.front();
      if (ButtonsAfter(next.bstate) != buttons_ && !ProgramSawPointerAt(next)) {
        const bool firstMove = !moveGiven_;
        if (firstMove || !DriverPointerAt(next)) {
          // Given again when the program put the pointer elsewhere before it read it there.
          GivePointer(next, buttons_);
          if (firstMove) {
            moveGivenMs_ = now;
            keyboardLooksAtMove_ = KeyboardLooks();
          }
          moveGiven_ = true;
          inputLeft_ = true;
          return true;
        }
        if (ClickMayWait(now)) return false;
      }
      moveGiven_ = false;
      mouseEvents_.pop_front();
      if (TakeMouseEvent(next)) {
        inputLeft_ = true;
        return true;
      }
    }
    return false;
  }

  bool ClickHeld() const { return moveGiven_ && !mouseEvents_.empty(); }

  // A held click waits while the program may still read the pointer: not once it has looked for
  // keys a few times without reading it (it is waiting on the keyboard alone), and not longer
  // than kClickHoldMs (it is busy: a transfer, a pause).
  bool ClickMayWait(uint64_t now) const {
    return KeyboardLooks() - keyboardLooksAtMove_ < kKeyboardLooksWithoutPointer &&
           now - moveGivenMs_ < kClickHoldMs;
  }

  static int CellColumn(const MEVENT& ev) { return ev.x < 0 ? 0 : (ev.x > 79 ? 79 : ev.x); }
  static int CellRow(const MEVENT& ev) { return ev.y < 0 ? 0 : (ev.y > 24 ? 24 : ev.y); }

  static bool OnCell(int x, int y, const MEVENT& ev) {
    return x >= 0 && x / MOUSE_UNITS_PER_CELL == CellColumn(ev) &&
           y / MOUSE_UNITS_PER_CELL == CellRow(ev);
  }
  // The program's last read of the pointer found it on the event's cell.
  static bool ProgramSawPointerAt(const MEVENT& ev) {
    return OnCell(MouseDriver().reportedX, MouseDriver().reportedY, ev);
  }
  static bool DriverPointerAt(const MEVENT& ev) {
    return OnCell(MouseDriver().x, MouseDriver().y, ev);
  }

  // The buttons held after the event (a whole click counts as pressed: its release comes later).
  int ButtonsAfter(mmask_t b) const {
    int held = buttons_;
    if (b & BUTTON1_PRESSED) held |= 1;
    if (b & BUTTON1_RELEASED) held &= ~1;
    if (b & BUTTON3_PRESSED) held |= 2;
    if (b & BUTTON3_RELEASED) held &= ~2;
    if (b & kClick1) held |= 1;
    if (b & kClick3) held |= 2;
    return held;
  }

  static constexpr mmask_t kClick1 =
      BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
  static constexpr mmask_t kClick3 =
      BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED;

  // The pointer to the event's cell with these buttons.
  void GivePointer(const MEVENT& ev, int held) {
    pointerCol_ = CellColumn(ev);
    pointerRow_ = CellRow(ev);
    mouseSeen_ = true;
    MouseHostInput(pointerCol_ * MOUSE_UNITS_PER_CELL, pointerRow_ * MOUSE_UNITS_PER_CELL, held);
  }

  // One mouse event into the driver; true when the buttons changed.
  bool TakeMouseEvent(const MEVENT& ev) {
    const int before = buttons_;
    buttons_ = ButtonsAfter(ev.bstate);
    // A whole click in one event: the press now, the release at the next poll.
    if (ev.bstate & kClick1) pendingRelease_ |= 1;
    if (ev.bstate & kClick3) pendingRelease_ |= 2;
    GivePointer(ev, buttons_);
    return buttons_ != before || pendingRelease_ != 0;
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
    int pair = 0;
    if (!has_colors()) {
      const PlainLook plain = CgaToPlainLook(fg, bg);
      if (plain.reverse) extra |= A_REVERSE;
      if (plain.bold) extra |= A_BOLD;
    } else {
      if (!sixteen_) {
        if (fg & 8) extra |= A_BOLD;
        fg &= 7;
        bg &= 7;
      }
      pair = alloc_pair(CursesColour(fg, sixteen_), CursesColour(bg, sixteen_));
    }
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(look.ch)), 0};
    if (!utf8_) {
      // No UTF-8: the terminal's line-drawing set where it has the shape, else ASCII.
      const NarrowGlyph glyph = Cp437ToNarrow(look.ch);
      if (glyph.lineDrawing) {
        text[0] = static_cast<wchar_t>(glyph.lineDrawing);
        extra |= A_ALTCHARSET;
      } else {
        text[0] = static_cast<wchar_t>(static_cast<unsigned char>(glyph.ascii));
      }
    }
    cchar_t cell{};
    setcchar(&cell, text, extra, static_cast<short>(pair > 0 ? pair : 0), nullptr);
    mvadd_wch(row, col, &cell);
  }

  void ShowTooSmall() {
    erase();
    char text[320];
    std::snprintf(text, sizeof text,
                  "kvt needs a terminal of at least 80 x 25; this one is %d x %d. Make the window "
                  "larger (in xterm-like terminals: resize -s 25 80). Keys are not taken until "
                  "then; Ctrl+C ends kvt.",
                  COLS, LINES);
    int row = 0;
    for (const std::string& line : WrapWords(text, COLS)) {
      if (row >= LINES) break;
      mvaddnstr(row++, 0, line.c_str(), COLS);
    }
    curs_set(0);
    cursorState_ = 0;
    refresh();
  }
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(int inFd, int outFd, std::string* error) {
  auto fe = std::make_unique<TerminalFrontEnd>(inFd, outFd);
  if (!fe->Start(error)) return nullptr;
  return fe;
}

void EmergencyTerminalRestore() {
  if (!gTerminalTaken) return;
  RestoreTerminalModes(gTerminalFd);
}

}  // namespace pc
