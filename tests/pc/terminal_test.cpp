// The terminal front end on a real pseudo-terminal: bytes a terminal would send go in, the
// keyboard ring and the mouse driver (what int 16h and int 33h report) and what curses put on the
// screen come out.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <regex>
#include <vector>
#include <string>

#include "pc/cpu.h"
#include "pc/host/front_end.h"
#include "pc/host/terminal_attributes.h"
#include "pc/host/terminal_cursor.h"
#include "pc/host/terminal_glyphs.h"
#include "pc/host/video_hardware.h"
#include "pc/word_wrap.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/safe_point.h"

namespace {

class TerminalTest : public ::testing::Test {
 protected:
  int master = -1, slave = -1;
  std::string output;  // everything the front end wrote to the terminal

  void TearDown() override {
    pc::StopMachine();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }

  void OpenPty(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }

  bool StartOn(const char* term, const char* locale, std::string* error) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", locale, 1);
    pc::MachineOptions o;
    o.virtualClock = true;
    o.terminalIn = slave;
    o.terminalOut = slave;
    const bool started = pc::StartMachine(o, error);
    Drain();
    return started;
  }

  void Start(int columns = 80, int rows = 25, const char* locale = "C.UTF-8") {
    OpenPty(columns, rows);
    std::string error;
    ASSERT_TRUE(StartOn("xterm-256color", locale, &error)) << error;
    Present();
  }

  void Drain() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
    }
  }

  // Sends bytes as the terminal would and waits until the program's side can read them.
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
  }

  // One safe point with the screen brought up to date.
  void Present() {
    pc::IdleSafePoint();
    Drain();
  }

  static void Poke(int row, int col, uint8_t ch, uint8_t attr) {
    uint8_t* cell = pc::RealPointer(pc::TextSegment(), static_cast<uint16_t>((row * 80 + col) * 2));
    cell[0] = ch;
    cell[1] = attr;
  }

  static void Mouse(uint16_t function) {
    pc::CpuRegisters r;
    r.ax = function;
    pc::SoftwareInterrupt(0x33, r);
  }

  // The character and attributes curses believes are on the terminal at a cell.
  static wchar_t ShownChar(int row, int col, attr_t* attrs = nullptr, short* pair = nullptr) {
    cchar_t cell{};
    mvwin_wch(curscr, row, col, &cell);
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t a = 0;
    short p = 0;
    getcchar(&cell, text, &a, &p, nullptr);
    if (attrs) *attrs = a;
    if (pair) *pair = p;
    return text[0];
  }

  static std::string ShownRow(int row) {
    std::string text;
    for (int c = 0; c < COLS; ++c) text += static_cast<char>(ShownChar(row, c));
    return text;
  }

  static int ShownBackground(int row, int col) {
    short pair = 0;
    ShownChar(row, col, nullptr, &pair);
    int fg = 0, bg = 0;
    extended_pair_content(pair, &fg, &bg);
    return bg;
  }
};

TEST_F(TerminalTest, AClickGivesAPressThenAReleaseAtTwoPolls) {
  Start();
  struct Case {
    const char* name;
    std::string bytes;
    int button;
  } cases[] = {
      {"left, press and release in one write", "\033[<0;11;4M\033[<0;11;4m", 1},
      {"right, press and release in one write", "\033[<2;21;6M\033[<2;21;6m", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain move follows in the same write: it must not act as a drag.
    Send(c.bytes + "\033[<35;30;9M");
    Present();
    Mouse(3);  // the program reads the pointer where the click is
    Present();
    EXPECT_EQ(pc::MouseDriver().buttons, c.button);
    Present();
    EXPECT_EQ(pc::MouseDriver().buttons, 0);
    Present();
    EXPECT_EQ(pc::MouseDriver().buttons, 0);
    EXPECT_EQ(pc::MouseDriver().x, 29 * 8);
    EXPECT_EQ(pc::MouseDriver().y, 8 * 8);
  }
}

// A terminal that reports a click with no motion before it: the pointer goes to the click's cell
// alone, and the button follows once the program has read the pointer there, or has looked for
// keys a few times without reading it, or two seconds later (a program busy with other work), so
// that what is under the click acts.
TEST_F(TerminalTest, AClickWithNoMotionBeforeItMovesThePointerFirst) {
  Start();
  Send("\033[<35;5;5M");  // a move to row 4, column 4
  Present();
  Mouse(3);
  enum class Program { kReadsThePointer, kLooksForKeys, kBusy };
  struct Case {
    const char* name;
    Program program;
    uint64_t minPolls, maxPolls;  // polls (virtual milliseconds) before the press is given
  } cases[] = {
      {"the program reads the pointer", Program::kReadsThePointer, 0, 1},
      {"the program looks for keys", Program::kLooksForKeys, 2, 8},
      {"the program is busy", Program::kBusy, 1900, 2100},
  };
  int col = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string at = std::to_string(col + 1) + ";11";
    Send("\033[<0;" + at + "M\033[<0;" + at + "m");
    Present();
    EXPECT_EQ(pc::MouseDriver().x, col * 8) << "the move comes first";
    EXPECT_EQ(pc::MouseDriver().y, 10 * 8);
    EXPECT_EQ(pc::MouseDriver().buttons, 0) << "alone";
    EXPECT_EQ(pc::MouseDriver().unreportedPresses, 0);
    if (c.program == Program::kReadsThePointer) Mouse(3);
    uint64_t polls = 0;
    while (pc::MouseDriver().buttons == 0 && polls < 3000) {
      if (c.program == Program::kLooksForKeys) {
        pc::CpuRegisters r;
        r.ax = 0x0100;  // is a key there?
        pc::SoftwareInterrupt(0x16, r);
      }
      Present();
      ++polls;
    }
    EXPECT_GE(polls, c.minPolls);
    EXPECT_LE(polls, c.maxPolls);
    EXPECT_EQ(pc::MouseDriver().buttons, 1) << "then the press, on the same cell";
    EXPECT_EQ(pc::MouseDriver().x, col * 8);
    Present();
    EXPECT_EQ(pc::MouseDriver().buttons, 0) << "and the release";
    Mouse(3);
    col += 20;
  }
  // A click on the cell the program last saw the pointer on needs no move first.
  Send("\033[<0;61;11M");
  Present();
  EXPECT_EQ(pc::MouseDriver().buttons, 1);
}

TEST_F(TerminalTest, CommonSpellingsOfTheEditingKeysAreThoseKeys) {
  Start();
  struct Case {
    const char* sequence;
    uint8_t scanCode;
  } cases[] = {
      {"\033[1~", pc::SCAN_HOME},   {"\033[7~", pc::SCAN_HOME},   {"\033[H", pc::SCAN_HOME},
      {"\033OH", pc::SCAN_HOME},    {"\033[4~", pc::SCAN_END},    {"\033[8~", pc::SCAN_END},
      {"\033[F", pc::SCAN_END},     {"\033OF", pc::SCAN_END},     {"\033[2~", pc::SCAN_INSERT},
      {"\033[3~", pc::SCAN_DELETE}, {"\033[5~", pc::SCAN_PAGE_UP}, {"\033[6~", pc::SCAN_PAGE_DOWN},
      {"\033[A", pc::SCAN_UP},      {"\033OB", pc::SCAN_DOWN},    {"\033[C", pc::SCAN_RIGHT},
      {"\033OD", pc::SCAN_LEFT},    {"\033OP", pc::SCAN_F1},      {"\033[11~", pc::SCAN_F1},
      {"\033[[B", 60},                {"\033[15~", 63},               {"\033[21~", pc::SCAN_F10},
      {"\033[Z", pc::SCAN_SHIFT_TAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sequence + 1));
    Send(std::string(c.sequence) + "x");
    Present();
    ASSERT_TRUE(pc::KeyInRing());
    const uint16_t key = pc::TakeKeyFromRing();
    EXPECT_EQ(key >> 8, c.scanCode);
    if (c.scanCode != pc::SCAN_SHIFT_TAB) {
      EXPECT_EQ(key & 0xFF, 0);
    }
    ASSERT_TRUE(pc::KeyInRing());
    EXPECT_EQ(pc::TakeKeyFromRing() & 0xFF, 'x');  // and nothing typed from the sequence
    EXPECT_FALSE(pc::KeyInRing());
  }
}

// Alt+letter as terminals send it: Escape and the letter, or the letter with the eighth bit set
// where that byte is no character. Both are the PC's Alt+letter: character 0, the letter's scan
// code. Each case is followed by an "x", which must come as itself.
TEST_F(TerminalTest, AltLetterIsThePcsAltKeyAndEscapeAloneStaysEscape) {
  constexpr uint16_t kEscape = 0x011B, kAltD = 0x2000, kAltO = 0x1800, kAltQ = 0x1000;
  constexpr uint16_t kAltZ = 0x2C00, kD = 0x2064, kOne = 0x0231, kAUmlaut = 0x0084;
  struct Case {
    const char* locale;
    const char* bytes;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"C.UTF-8", "\033d", {kAltD}},
      {"C.UTF-8", "\033D", {kAltD}},
      {"C.UTF-8", "\033o", {kAltO}},  // ESC O also begins the keypad's sequences
      {"C.UTF-8", "\033q", {kAltQ}},
      {"C.UTF-8", "\033z", {kAltZ}},
      {"C.UTF-8", "\xE4", {kAltD}},  // 'd' | 0x80, not UTF-8
      {"C.UTF-8", "\xEF", {kAltO}},
      {"C.UTF-8", "\xC4", {kAltD}},  // 'D' | 0x80
      {"C.UTF-8", "d", {kD}},
      {"C.UTF-8", "\u00e4", {kAUmlaut}},  // a typed character stays that character
      {"C.UTF-8", "\033", {kEscape}},
      {"C.UTF-8", "\033\033", {kEscape, kEscape}},
      {"C.UTF-8", "\0331", {kEscape, kOne}},
      {"C.UTF-8", "\033\u00e4", {kEscape, kAUmlaut}},
      {"C.UTF-8", "\033[A", {static_cast<uint16_t>(pc::SCAN_UP << 8)}},
      {"C", "\033d", {kAltD}},
      {"C", "\xE4", {kAltD}},
      {"C", "d", {kD}},
  };
  const char* started = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.bytes);
    if (!started || std::strcmp(started, c.locale) != 0) {
      if (started) {
        pc::StopMachine();
        close(master);
        close(slave);
      }
      OpenPty(80, 25);
      std::string error;
      ASSERT_TRUE(StartOn("xterm-256color", c.locale, &error)) << error;
      started = c.locale;
    }
    Send(c.bytes);
    // An Escape alone is known as such once curses has waited its 25 ms for a sequence.
    const auto sent = std::chrono::steady_clock::now();
    std::vector<uint16_t> keys;
    while (keys.size() < c.keys.size() &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(2)) {
      Present();
      while (pc::KeyInRing()) keys.push_back(pc::TakeKeyFromRing());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_EQ(keys, c.keys);
    Send("x");
    Present();
    ASSERT_TRUE(pc::KeyInRing());
    EXPECT_EQ(pc::TakeKeyFromRing(), 0x2D78);
    EXPECT_FALSE(pc::KeyInRing());
  }
}

// A UTF-8 character whose bytes come in two reads is that character, not an 8-bit Alt+C.
TEST_F(TerminalTest, AUtf8CharacterSplitAcrossReadsIsThatCharacter) {
  Start();
  Send("\xC3");  // the first byte of U+00E9, also 'C' | 0x80
  Present();
  Present();
  EXPECT_FALSE(pc::KeyInRing()) << "its rest may still come";
  Send("\xA9");
  Present();
  ASSERT_TRUE(pc::KeyInRing());
  EXPECT_EQ(pc::TakeKeyFromRing() & 0xFF, 0x82);
  EXPECT_FALSE(pc::KeyInRing());
}

TEST(TerminalGlyphs, WithoutUtf8LinesUseTheTerminalsSetAndTheRestAscii) {
  struct Case {
    uint8_t byte;
    char lineDrawing;
    char ascii;
  } cases[] = {
      {0xC4, 'q', '-'}, {0xCD, 'q', '-'}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xDA, 'l', '+'},
      {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xBC, 'j', '+'}, {0xC0, 'm', '+'}, {0xC3, 't', '+'},
      {0xB9, 'u', '+'}, {0xC2, 'w', '+'}, {0xCA, 'v', '+'}, {0xC5, 'n', '+'}, {0xD8, 'n', '+'},
      {0xB0, 'a', ':'}, {0xB2, 'a', '%'}, {0xDB, '0', '#'}, {0xDF, '0', '#'}, {0x10, '+', '>'},
      {0x11, ',', '<'}, {0x1E, '-', '^'}, {0x1F, '.', 'v'}, {0x1B, ',', '<'}, {0xF8, 'f', 'o'},
      {0xF1, 'g', '+'}, {0x07, '~', 'o'}, {0x9C, '}', 'L'}, {0x82, 0, 'e'},   {0x87, 0, 'c'},
      {0xA5, 0, 'N'},   {0xE1, 0, 'B'},   {'A', 0, 'A'},    {' ', 0, ' '},    {0x00, 0, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const pc::NarrowGlyph g = pc::Cp437ToNarrow(c.byte);
    EXPECT_EQ(g.lineDrawing, c.lineDrawing);
    EXPECT_EQ(g.ascii, c.ascii);
  }
  // Never a blank where a glyph stood: only the three blank characters draw as a blank.
  for (int b = 0; b < 256; ++b) {
    const pc::NarrowGlyph g = pc::Cp437ToNarrow(static_cast<uint8_t>(b));
    EXPECT_TRUE(g.ascii >= 0x20 && g.ascii < 0x7F) << b;
    if (b != 0x00 && b != 0x20 && b != 0xFF) {
      EXPECT_NE(g.ascii, ' ') << b;
    }
  }
}

TEST_F(TerminalTest, UnderTheCLocaleFramesAreDrawnWithTheLineDrawingSet) {
  Start(80, 25, "C");
  Poke(2, 3, 0xC9, 0x1F);  // ╔
  Poke(2, 4, 0xCD, 0x1F);  // ═
  Poke(2, 5, 0x82, 0x1F);  // é
  Present();
  attr_t attrs = 0;
  EXPECT_EQ(ShownChar(2, 3, &attrs), L'l');
  EXPECT_TRUE(attrs & A_ALTCHARSET);
  EXPECT_EQ(ShownChar(2, 4, &attrs), L'q');
  EXPECT_TRUE(attrs & A_ALTCHARSET);
  EXPECT_EQ(ShownChar(2, 5, &attrs), L'e');
  EXPECT_FALSE(attrs & A_ALTCHARSET);
}

TEST_F(TerminalTest, UnderUtf8FramesAreTheirUnicodeCharacters) {
  Start();
  Poke(2, 3, 0xC9, 0x1F);
  Present();
  attr_t attrs = 0;
  EXPECT_EQ(ShownChar(2, 3, &attrs), L'\u2554');
  EXPECT_FALSE(attrs & A_ALTCHARSET);
}

TEST_F(TerminalTest, ATerminalThatCannotPlaceTheCursorIsRefusedAndLeftAsItWas) {
  OpenPty(80, 25);
  termios before{};
  tcgetattr(slave, &before);
  std::string error;
  EXPECT_FALSE(StartOn("dumb", "C.UTF-8", &error));
  EXPECT_NE(error.find("\"dumb\" cannot place the cursor"), std::string::npos) << error;
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
}

TEST_F(TerminalTest, TooSmallAsksForRoomWrapsItsMessageAndHoldsKeysBack) {
  Start(80, 24);
  EXPECT_NE(output.find("\033[8;25;80t"), std::string::npos) << "the window-size request";
  std::string message;
  for (int r = 0; r < 4; ++r) message += ShownRow(r) + "\n";
  EXPECT_NE(message.find("at least 80 x 25; this one is 80 x 24."), std::string::npos) << message;
  EXPECT_NE(message.find("resize -s 25 80"), std::string::npos) << message;
  EXPECT_NE(message.find("Ctrl+C"), std::string::npos) << message;

  // Keys and clicks are not acted on blind: they are dropped with a tone.
  output.clear();
  Send("q\033[<0;5;5M");
  Present();
  EXPECT_FALSE(pc::KeyInRing());
  EXPECT_EQ(pc::MouseDriver().buttons, 0);
  EXPECT_NE(output.find('\a'), std::string::npos);

  // Made larger: the screen shows and keys reach the program again.
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ioctl(master, TIOCSWINSZ, &ws);
  raise(SIGWINCH);
  Send("q");
  Present();
  ASSERT_TRUE(pc::KeyInRing());
  EXPECT_EQ(pc::TakeKeyFromRing() & 0xFF, 'q');
  EXPECT_EQ(ShownRow(0).find("at least"), std::string::npos);

  // The program changed the size, so it gives the old one back at exit.
  output.clear();
  pc::StopMachine();
  Drain();
  EXPECT_NE(output.find("\033[8;24;80t"), std::string::npos);
}

TEST_F(TerminalTest, CtrlCEndsTheProgramOnlyWhileTheScreenIsHidden) {
  Start();
  Send("\003");
  Present();
  ASSERT_TRUE(pc::KeyInRing());
  EXPECT_EQ(pc::TakeKeyFromRing() & 0xFF, 3);  // a key of the program while it shows
  pc::StopMachine();
  close(master);
  close(slave);
  master = slave = -1;
  EXPECT_EXIT(
      {
        Start(80, 24);
        Send("\003");
        for (int i = 0; i < 5; ++i) Present();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(TerminalTest, ATerminalThatGoesAwayEndsTheProgramAsAHangUpWould) {
  EXPECT_EXIT(
      {
        // Opened here, so that no other process holds the terminal's side open.
        OpenPty(80, 25);
        setenv("TERM", "xterm-256color", 1);
        pc::MachineOptions o;  // the host clock: idle safe points wait in poll()
        o.terminalIn = slave;
        o.terminalOut = slave;
        std::string error;
        if (!pc::StartMachine(o, &error)) std::exit(3);
        close(master);  // the terminal's window closes; no SIGHUP reaches this process
        master = -1;
        for (int i = 0; i < 1000; ++i) pc::IdleSafePoint();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

TEST_F(TerminalTest, ThePointerIsDrawnOnlyWhereTheTerminalReportedIt) {
  Start();
  Mouse(1);  // show the pointer
  ASSERT_TRUE(pc::MousePointerShown());
  for (int r = 0; r < 25; ++r) Poke(r, 0, ' ', 0x07);
  Present();
  EXPECT_EQ(ShownBackground(0, 0), COLOR_BLACK);
  EXPECT_EQ(ShownBackground(1, 0), COLOR_BLACK);
  Send("\033[<35;11;4M");  // the pointer moved to row 3, column 10
  Present();
  EXPECT_EQ(ShownBackground(3, 10), COLOR_WHITE);
  EXPECT_EQ(ShownBackground(0, 0), COLOR_BLACK);
}

TEST_F(TerminalTest, TheHiddenCursorStaysWhereTheProgramPutItWhenCellsChange) {
  Start();
  pc::CpuRegisters r;
  r.ax = 0x0200;  // cursor to row 12, column 40
  r.dx = (12 << 8) | 40;
  pc::SoftwareInterrupt(0x10, r);
  Present();
  Poke(0, 70, '1', 0x0E);  // the clock line changes
  Poke(0, 71, '2', 0x0E);
  output.clear();
  Present();
  EXPECT_EQ(ShownChar(0, 71), L'2');
  // After the cells, the terminal's cursor is sent back to row 12, column 40 (1-based 13;41).
  const size_t cells = output.find("12");
  ASSERT_NE(cells, std::string::npos) << output;
  EXPECT_NE(output.find("\033[13;41H", cells), std::string::npos) << output;
}

TEST_F(TerminalTest, ACharacterWithoutACodePage437GlyphIsRefusedWithATone) {
  Start();
  output.clear();
  Send("a\u0151\u20ac\u00e9b");  // a ő € é b: ő and € have no glyph, é has one (0x82)
  Present();
  std::string typed;
  while (pc::KeyInRing()) typed += static_cast<char>(pc::TakeKeyFromRing() & 0xFF);
  EXPECT_EQ(typed, "a\202b");
  size_t tones = 0;
  for (char c : output) tones += c == '\a';
  EXPECT_EQ(tones, 2u) << "one tone for each refused character";
}

// Where in out the last of the sequences starts, or -1.
long LastOf(const std::string& out, std::initializer_list<const char*> sequences) {
  long last = -1;
  for (const char* s : sequences) {
    const size_t at = out.rfind(s);
    if (at != std::string::npos) last = std::max(last, static_cast<long>(at));
  }
  return last;
}

void HideCursor(bool hidden) {
  pc::CpuRegisters r;
  r.ax = 0x0100;  // cursor type: bit 5 of the start line hides it
  r.cx = hidden ? 0x2000 : 0x0607;
  pc::SoftwareInterrupt(0x10, r);
}

TEST_F(TerminalTest, AfterAStopTheProgramsMouseModeFollowsCursesOwnAndTheCursorIsAsItWas) {
  Start();
  for (const bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden cursor" : "shown cursor");
    HideCursor(hidden);
    Present();
    pc::CurrentFrontEnd()->Suspend();
    Drain();
    output.clear();
    pc::CurrentFrontEnd()->Resume();
    Drain();
    // A terminal that keeps one tracking mode keeps the last one set: motion tracking.
    const long motion = LastOf(output, {"\033[?1003h"});
    ASSERT_GE(motion, 0) << output;
    EXPECT_GT(motion, LastOf(output, {"1000h", "1002h"})) << output;
    const long shown = LastOf(output, {"\033[?25h", "\033[?12;25h"});
    const long hiddenAt = LastOf(output, {"\033[?25l"});
    if (hidden) {
      EXPECT_GT(hiddenAt, shown) << output;
    } else {
      EXPECT_GT(shown, hiddenAt) << output;
    }
  }
}

void CursorShape(uint16_t lines) {
  pc::CpuRegisters r;
  r.ax = 0x0100;
  r.cx = lines;  // start line in the high byte, end line in the low byte
  pc::SoftwareInterrupt(0x10, r);
}

TEST(CursorStyles, FromTheEntryOrTheTerminalsKnownToTakeThem) {
  const struct {
    const char* term;
    const char* ss;
    const char* se;
    const char* tmux;
    const char* vte;
    bool supported;
    const char* reset;
  } cases[] = {
      {"xterm-256color", "\033[%p1%d q", "\033[2 q", nullptr, nullptr, true, "\033[0 q"},
      {"tmux-256color", "\033[%p1%d q", "\033[2 q", "/tmp/tmux", nullptr, true, "\033[0 q"},
      {"foot", nullptr, nullptr, nullptr, nullptr, true, "\033[0 q"},
      {"xterm-kitty", nullptr, nullptr, nullptr, nullptr, true, "\033[0 q"},
      {"screen-256color", nullptr, nullptr, "/tmp/tmux", nullptr, true, "\033[0 q"},
      {"screen-256color", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"sun-color", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"dtterm", nullptr, nullptr, nullptr, "7600", true, "\033[0 q"},
      {"linux", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"vt100", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"odd", "\033]50;CursorShape=%p1%d\007", "\033]50;CursorShape=0\007", nullptr, nullptr,
       true, "\033]50;CursorShape=0\007"},
      {"odd", "\033]50;CursorShape=%p1%d\007", nullptr, nullptr, nullptr, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const pc::CursorStyles s = pc::ChooseCursorStyles(c.term, c.ss, c.se, c.tmux, c.vte, nullptr);
    EXPECT_EQ(s.Supported(), c.supported);
    EXPECT_EQ(s.reset, c.reset);
    if (c.supported && !c.ss) {
      EXPECT_EQ(s.block, "\033[2 q");
      EXPECT_EQ(s.underline, "\033[4 q");
    }
  }
  EXPECT_TRUE(pc::ChooseCursorStyles("xterm", nullptr, nullptr, nullptr, nullptr, "1").Supported())
      << "Windows Terminal";
}

// Insert mode's block and overwrite mode's underline as cursor styles, where the terminal takes
// them; the terminal's own style back on a stop and at the end.
TEST_F(TerminalTest, InsertAndOverwriteShowTheirCursorShapes) {
  Start();
  HideCursor(false);
  output.clear();
  CursorShape(0x0007);  // block: insert
  Present();
  EXPECT_NE(output.find("\033[2 q"), std::string::npos) << testing::PrintToString(output);
  EXPECT_EQ(output.find("\033[?12;25h"), std::string::npos) << "not the very visible cursor";
  output.clear();
  CursorShape(0x0607);  // underline: overwrite
  Present();
  EXPECT_NE(output.find("\033[4 q"), std::string::npos) << testing::PrintToString(output);
  output.clear();
  Present();
  EXPECT_EQ(output.find(" q"), std::string::npos) << "sent once";

  pc::CurrentFrontEnd()->Suspend();
  Drain();
  EXPECT_NE(output.find("\033[0 q"), std::string::npos) << output;
  output.clear();
  pc::CurrentFrontEnd()->Resume();
  Drain();
  EXPECT_NE(output.find("\033[4 q"), std::string::npos) << "the style again" << output;
  output.clear();
  pc::StopMachine();
  Drain();
  EXPECT_NE(output.find("\033[0 q"), std::string::npos) << output;
}

TEST_F(TerminalTest, WithoutCursorStylesTheBlockIsTheVeryVisibleCursor) {
  OpenPty(80, 25);
  std::string error;
  ASSERT_TRUE(StartOn("linux", "C.UTF-8", &error)) << error;
  HideCursor(false);
  CursorShape(0x0007);
  Present();
  const std::string cvvis = tigetstr("cvvis");
  EXPECT_NE(output.find(cvvis), std::string::npos) << output;
  pc::StopMachine();
  Drain();
  EXPECT_EQ(output.find(" q"), std::string::npos) << output;
}

// Ended while stopped (kill sends SIGTERM and SIGCONT to a stopped job): the terminal was given
// back at the stop, and not a byte more goes to it, for a background process that writes to a
// terminal may be stopped again.
TEST_F(TerminalTest, EndedWhileStoppedItWritesNothingMore) {
  Start();
  pc::CurrentFrontEnd()->Suspend();
  Drain();
  output.clear();
  pc::StopMachine();
  Drain();
  EXPECT_EQ(output, "");
}

// Whether the colours in force where out reaches at are the terminal's own, after the SGR
// sequences before it (what was in force before out is not known: not the terminal's own).
bool DefaultColoursAt(const std::string& out, size_t at) {
  bool fgDefault = false, bgDefault = false;
  const std::regex sgr("\033\\[([0-9;]*)m");
  const std::string before = out.substr(0, at);
  for (std::sregex_iterator m(before.begin(), before.end(), sgr), end; m != end; ++m) {
    std::string params = (*m)[1].str() + ";";
    if (params == ";") params = "0;";
    for (size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos;
         from = semi + 1) {
      const int p = std::atoi(params.substr(from, semi - from).c_str());
      if (p == 0) fgDefault = bgDefault = true;
      if (p == 39) fgDefault = true;
      if (p == 49) bgDefault = true;
      if ((p >= 30 && p <= 38) || (p >= 90 && p <= 97)) fgDefault = false;
      if ((p >= 40 && p <= 48) || (p >= 100 && p <= 107)) bgDefault = false;
      if (p == 38 || p == 48) break;  // its colour's own numbers follow
    }
  }
  return fgDefault && bgDefault;
}

TEST_F(TerminalTest, TheLastClearIsInTheTerminalsOwnColours) {
  // linux: colours and no alternate screen, so the clear is what stays.
  for (const char* term : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    OpenPty(80, 25);
    std::string error;
    ASSERT_TRUE(StartOn(term, "C.UTF-8", &error)) << error;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) Poke(r, c, 'x', 0x1F);
    }
    Present();
    output.clear();
    pc::StopMachine();
    Drain();
    const long clear = LastOf(output, {"\033[J", "\033[2J"});
    ASSERT_GE(clear, 0) << output;
    EXPECT_TRUE(DefaultColoursAt(output, static_cast<size_t>(clear))) << output;
    close(master);
    close(slave);
    master = slave = -1;
    output.clear();
  }
}

// The keypad's application mode (smkx) is taken back (rmkx), and the cursor style, on every
// signal after which the program gives the terminal back.
TEST_F(TerminalTest, EverySignalThatRestoresTheTerminalResetsTheKeypadMode) {
  for (const int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    OpenPty(80, 25);
    EXPECT_EXIT(
        {
          const rlimit noCore{};
          setrlimit(RLIMIT_CORE, &noCore);
          // Started here without reading the terminal: what the child writes is read after it.
          close(master);
          setenv("TERM", "xterm-256color", 1);
          pc::MachineOptions o;
          o.virtualClock = true;
          o.terminalIn = slave;
          o.terminalOut = slave;
          std::string error;
          if (!pc::StartMachine(o, &error)) std::exit(3);
          pc::IdleSafePoint();
          std::raise(sig);
          pc::CheckTermination();  // the signals that end the program do so at a safe point
          std::exit(0);
        },
        ::testing::KilledBySignal(sig), "");
    Drain();
    const long keypadOn = LastOf(output, {"\033[?1h\033="});
    ASSERT_GE(keypadOn, 0) << output;
    EXPECT_GT(LastOf(output, {"\033[?1l\033>"}), keypadOn) << output;
    // And the cursor style the program set gives way to the terminal's own.
    const long styled = LastOf(output, {"\033[2 q", "\033[4 q"});
    ASSERT_GE(styled, 0) << output;
    EXPECT_GT(LastOf(output, {"\033[0 q"}), styled) << output;
    close(master);
    close(slave);
    master = slave = -1;
    output.clear();
  }
}

// The program's normal and selected colour pairs (foreground, background as CGA numbers).
struct Highlight {
  const char* what;
  int fg, bg, selectedFg, selectedBg;
};
constexpr Highlight kHighlights[] = {
    {"menu title: the bar, the selected title", 11, 1, 14, 5},
    {"pull-down item, list bar: the window's pair swapped", 14, 5, 5, 14},
    {"file question button: its outline swapped", 11, 1, 1, 11},
    {"alert button: its outline swapped", 14, 4, 4, 14},
    {"alarm zone on the overview", 14, 1, 14, 4},
    {"live marker on the title bar", 14, 0, 0, 14},
    {"help line against the screen", 14, 1, 0, 11},
};

TEST(PlainLook, WithoutColoursEverySelectionLooksDifferent) {
  for (const Highlight& h : kHighlights) {
    SCOPED_TRACE(h.what);
    const pc::PlainLook normal = pc::CgaToPlainLook(h.fg, h.bg);
    const pc::PlainLook selected = pc::CgaToPlainLook(h.selectedFg, h.selectedBg);
    EXPECT_TRUE(normal.reverse != selected.reverse || normal.bold != selected.bold);
  }
  // The screen's own text is plain; light on dark stays normal video, dark on light is reversed.
  EXPECT_FALSE(pc::CgaToPlainLook(14, 1).reverse);
  EXPECT_FALSE(pc::CgaToPlainLook(14, 1).bold);
  EXPECT_FALSE(pc::CgaToPlainLook(7, 0).reverse);
  EXPECT_TRUE(pc::CgaToPlainLook(0, 7).reverse);
}

TEST_F(TerminalTest, OnAVt100SelectionsAreShownWithItsVideoAttributes) {
  OpenPty(80, 25);
  std::string error;
  ASSERT_TRUE(StartOn("vt100", "C", &error)) << error;
  pc::CpuRegisters r;
  r.ax = 0x1003;  // bright backgrounds instead of blinking, as the program sets them
  r.bx = 0;
  pc::SoftwareInterrupt(0x10, r);
  int col = 0;
  for (const Highlight& h : kHighlights) {
    Poke(1, col, 'n', static_cast<uint8_t>(h.bg << 4 | h.fg));
    Poke(1, col + 1, 's', static_cast<uint8_t>(h.selectedBg << 4 | h.selectedFg));
    col += 3;
  }
  Present();
  col = 0;
  for (const Highlight& h : kHighlights) {
    SCOPED_TRACE(h.what);
    attr_t normal = 0, selected = 0;
    EXPECT_EQ(ShownChar(1, col, &normal), L'n');
    EXPECT_EQ(ShownChar(1, col + 1, &selected), L's');
    EXPECT_NE(normal & (A_REVERSE | A_BOLD), selected & (A_REVERSE | A_BOLD));
    col += 3;
  }
  // And the bytes reach the terminal: reverse video and bold are sent.
  EXPECT_NE(output.find(";7m"), std::string::npos) << output;
  EXPECT_NE(output.find(";1m"), std::string::npos) << output;
}

TEST(WordWrap, BreaksBetweenWordsAndCutsOnlyAWordWiderThanALine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(pc::WrapWords("one two three", 7), (Lines{"one two", "three"}));
  EXPECT_EQ(pc::WrapWords("one two three", 80), (Lines{"one two three"}));
  EXPECT_EQ(pc::WrapWords("  spaced   out  ", 20), (Lines{"spaced out"}));
  EXPECT_EQ(pc::WrapWords("abcdefghij xy", 4), (Lines{"abcd", "efgh", "ij", "xy"}));
  EXPECT_EQ(pc::WrapWords("", 10), (Lines{""}));
  // No line starts with a closing mark: the word before it goes down too.
  EXPECT_EQ(pc::WrapWords("one two :three", 10), (Lines{"one", "two :three"}));
  EXPECT_EQ(pc::WrapWords("one two ; three", 7), (Lines{"one", "two ;", "three"}));
  EXPECT_EQ(pc::WrapWords("abc.defg", 3), (Lines{"ab", "c.d", "efg"}));
}

}  // namespace
