/* The floor of the memory rows: about the least a full-screen ncursesw program does. It takes the
 * terminal, starts colours, fills the whole screen with coloured text and waits for a key. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attron(COLOR_PAIR(1));
  }
  for (int row = 0; row < LINES; ++row) {
    for (int col = 0; col < COLS; ++col) mvaddch(row, col, (chtype)('A' + (row + col) % 26));
  }
  mvaddstr(0, 0, "minimal ncursesw program: any key ends it");
  refresh();
  getch();
  endwin();
  return 0;
}
