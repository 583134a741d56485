#include "app/idle_clock.h"

#include "pc/safe_point.h"
#include "tui/datetime/date_format.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

int LastClockMinute = 0;
int IdleBusy = 0;

namespace {
char gTimeText[DATE_TIME_TEXT_SIZE];
char gDateText[DATE_TIME_TEXT_SIZE];

// Tells the PC that what the clock line shows changes next at the minute after hours:minutes, so
// that its idle polls need not wake before then.
void ShownUntilNextMinute(int hours, int minutes) {
  constexpr uint32_t kMsPerMinute = 60 * 1000;
  pc::TimeShownUntil(static_cast<uint32_t>((hours * 60 + minutes + 1) % (24 * 60)) * kMsPerMinute);
}
}  // namespace

void IdleTask() {
  if (IdleBusy == 1) return;
  IdleBusy = 1;
  UpdateClockLine();
  IdleBusy = 0;
}

void UpdateClockLine() {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  ReadTime(&hours, &minutes, &seconds, &hundredths);
  if (minutes == LastClockMinute) {
    ShownUntilNextMinute(hours, minutes);
    return;
  }
  LastClockMinute = minutes;
  FormatTime(gTimeText, hours, minutes, seconds, 0, TIME_STYLE_12_HOUR);
  int row = 0, col = 0;
  GetCursor(&row, &col);
  PutText(gTimeText, TitleColors.fg, TitleColors.bg, 0, 70);
  DateString(gDateText, DATE_STYLE_MONTH_DAY);
  PutText(gDateText, TitleColors.fg, TitleColors.bg, 0, 0);
  SetCursor(row, col);
  ShownUntilNextMinute(hours, minutes);
}
