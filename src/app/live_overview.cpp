#include "app/live_overview.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/link_notice.h"
#include "files/session_log.h"
#include "link/block_transfers.h"
#include "link/modbus_transaction.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "screens/status_overview.h"
#include "tui/menus/menu_bar.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/speaker.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

uint64_t gPeriodMs = 0;
uint64_t gNextReadMs = 0;  // NowMs() from which the next read may start
bool gReading = false;
// The last live read came through (none yet counts as one): the session log gets a line when the
// reads are lost and when they come back, not one each period.
bool gLastReadDone = true;

// A live read waits at most 2 s for the monitor's next byte and makes one attempt: a monitor
// that has gone silent holds the menu 2 s a period, not the link's two attempts of 10 s each.
// The next period tries again.
constexpr TransactionLimits kLiveReadLimits{2000, 1};

bool AlarmRose(uint8_t before, uint8_t now) {
  return before <= ALARM_EVACUATE && now <= ALARM_EVACUATE && now > before;
}

void DrawLiveValues() {
  DrawStatusValues();
  DrawZoneTable();
}

void DrawMarker(bool read) {
  if (read) {
    PutText(LIVE_MARKER, TitleColors.bg, TitleColors.fg, LIVE_MARKER_ROW, LIVE_MARKER_COLUMN);
  } else {
    PutText(LOST_MARKER, AlertColors.fg, AlertColors.bg, LIVE_MARKER_ROW, LIVE_MARKER_COLUMN);
  }
}

// Reads both blocks and shows them.
void ReadAndShow() {
  ZoneParams before[ZONE_COUNT];
  std::copy(DeviceImage.zones, DeviceImage.zones + ZONE_COUNT, before);
  const bool zonesKnown = BlockKnown(OP_READ_ZONES);
  bool read = false;
  {
    QuietLinkNotice quiet;
    LinkSession& link = KvtLink();
    const TransactionLimits normal = link.Limits();
    link.SetLimits(kLiveReadLimits);
    LinkResult result = ReadStatus();
    if (result == LINK_OK) result = ReadZones();
    read = result == LINK_OK;
    link.SetLimits(normal);
    if (read != gLastReadDone) {
      std::string outcome = read ? std::string("OK") : LinkFailureText(result);
      if (const std::string problem = pc::SerialPortProblem(link.port); !read && !problem.empty()) {
        outcome += ": " + problem;
      }
      LogSessionOperation(LinkNode(), "Live overview", outcome);
    }
    gLastReadDone = read;
  }
  bool rose = false;
  if (read) {
    const int shown = std::min<int>(DeviceImage.system.zoneCount(), ZONE_COUNT);
    for (int z = 0; z < ZONE_COUNT; ++z) {
      ZoneParams& zone = DeviceImage.zones[z];
      rose |= z < shown && AlarmRose(before[z].alarmState(), zone.alarmState());
      if (zonesKnown) {
        const ZoneParams measured = zone;
        zone = before[z];
        CopyMeasuredZoneFields(measured, &zone);
      }
    }
  }
  int row = 0, col = 0;
  GetCursor(&row, &col);
  DrawUnderMenus(DrawLiveValues);
  DrawMarker(read);
  SetCursor(row, col);
  if (rose) AlertTone();
}

void LiveWait() {
  if (gReading || gPeriodMs == 0) return;
  const uint64_t start = pc::NowMs();
  // The PC's idle polls wake for the next read.
  pc::WakeAt(gNextReadMs);
  if (start < gNextReadMs || KeyAvailable()) return;
  gReading = true;
  ReadAndShow();
  gReading = false;
  const uint64_t end = pc::NowMs();
  gNextReadMs = end - start < gPeriodMs ? start + gPeriodMs : end + gPeriodMs;
  pc::WakeAt(gNextReadMs);
}

void LiveCommandDone() {
  gNextReadMs = pc::NowMs() + gPeriodMs;
  pc::WakeAt(gNextReadMs);
}

}  // namespace

void StartLiveOverview(int seconds) {
  gPeriodMs = static_cast<uint64_t>(seconds) * 1000;
  gNextReadMs = 0;
  gReading = false;
  gLastReadDone = true;
  SetMenuWaitHooks({LiveWait, LiveCommandDone});
}

void StopLiveOverview() {
  SetMenuWaitHooks({});
  gPeriodMs = 0;
}
