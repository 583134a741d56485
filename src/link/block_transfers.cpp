#include "link/block_transfers.h"

#include <string>

#include "link/modbus_transaction.h"
#include "link/port_trouble.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "model/device_image.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/speaker.h"
#include "tui/screen/window.h"

int LinkPort = 0;

namespace {

// Indexed by the LinkResult + 3.
const char* const kLinkErrorTexts[] = {"FUNCTION ERROR", "RESPONSE ERROR", "CRC ERROR",
                                       "TIME OUT ERROR", "NO ERROR"};
constexpr int kLinkErrorTextCount = sizeof kLinkErrorTexts / sizeof kLinkErrorTexts[0];
// A result outside the table (a serial port status that the link's settings never give).
constexpr char kSerialErrorText[] = "SERIAL PORT ERROR";

constexpr int kNoticeShowMs = 3000;

void ShowErrorNotice(const char* text) {
  Window* window = OpenWindow(6, 25, 8, 51, FRAME_SINGLE, AlertColors.fg, AlertColors.bg,
                              AlertColors.fg, AlertColors.bg);
  if (window) {
    WindowGoto(window, 0, 0);
    WindowPrint(window, text, AlertColors.fg, AlertColors.bg);
  }
  // Why the port is silent, when the host knows: it stays after the notice, until the next
  // transfer or key.
  const std::string problem = pc::SerialPortProblem(LinkPort);
  if (window && !problem.empty()) ShowPortTrouble(problem);
  AlertTone();
  pc::Delay(kNoticeShowMs);
  CloseWindow(window);
  KeepPortTroubleUntilKey();
}

// Whether the adapter's echo has been told since the link was opened.
bool gEchoTold = false;

std::string EchoNotice() {
  return "COM" + std::to_string(LinkPort + 1) +
         ": the adapter echoes what it sends (2-wire RS-485); echo is skipped";
}

// A transfer starts: the port's trouble shown after the last one goes. The notice of the echo
// stays until a key, for it tells how the line works rather than what is wrong with it.
void StartTransfer() {
  if (ShownPortTrouble() != EchoNotice()) TakePortTroubleOff();
}

// One transaction on the link; the first echo the link skips is told on the bottom row.
LinkResult RunTransaction(uint8_t function, uint16_t registerNumber, uint8_t* data, int length) {
  const LinkResult result =
      Transact(LinkPort, DeviceImage.system.nodeAddress(), function, registerNumber, data, length);
  if (!gEchoTold && LastTransactionSkippedEcho(LinkPort)) {
    gEchoTold = true;
    ShowPortTrouble(EchoNotice());
    KeepPortTroubleUntilKey();
  }
  return result;
}

// One block of the map between the image and the monitor; the per-zone operations take zone.
LinkResult TransferBlock(BlockOperation operation, int zone = 0) {
  StartTransfer();
  const BlockMapEntry& entry = BLOCK_MAP[operation];
  if (entry.registerCount > 1 && (zone < 0 || zone >= entry.registerCount)) {
    return ShowLinkError(LINK_FUNCTION_ERROR);
  }
  const BlockArea area = ImageBlockArea(DeviceImage, operation, zone);
  if (area.data == nullptr || area.length != entry.length) {
    return ShowLinkError(LINK_FUNCTION_ERROR);
  }
  const LinkResult result = RunTransaction(entry.function, BlockRegister(operation, zone),
                                           area.data, static_cast<int>(area.length));
  if (result == LINK_OK && entry.function == FUNCTION_READ_BLOCK) MarkBlockKnown(operation);
  return ShowLinkError(result);
}

}  // namespace

uint16_t OpenLink(int useSecondPort) {
  const int port = useSecondPort ? 1 : 0;
  SerialSetBuffer(port, 1600, 1550, 100);
  SerialSetFlowControl(port, SERIAL_FLOW_NONE);
  uint16_t status = SERIAL_OK;
  SerialOpen(port, 19200, 0, 1, 8, status);
  // Serial statuses share their numbers with link results (1 would read as LINK_OK), so every
  // failure gets the serial port text.
  if (status != SERIAL_OK) ShowErrorNotice(kSerialErrorText);
  LinkPort = port;
  gEchoTold = false;
  return status;
}

void CloseLink() {
  TakePortTroubleOff();
  SerialClose(LinkPort);
}

LinkResult ShowLinkError(LinkResult result) {
  if (result == LINK_OK) return result;
  const int index = result + 3;
  ShowErrorNotice(index >= 0 && index < kLinkErrorTextCount ? kLinkErrorTexts[index]
                                                            : kSerialErrorText);
  return result;
}

LinkResult ReadSystemParams() { return TransferBlock(OP_READ_SYSTEM_PARAMS); }
LinkResult WriteSystemParams() { return TransferBlock(OP_WRITE_SYSTEM_PARAMS); }
LinkResult ReadStatus() { return TransferBlock(OP_READ_STATUS); }
LinkResult ReadZones() { return TransferBlock(OP_READ_ZONES); }
LinkResult WriteZones() { return TransferBlock(OP_WRITE_ZONES); }
LinkResult WriteZone(int zone) { return TransferBlock(OP_WRITE_ZONE, zone); }
LinkResult ReadCalTable() { return TransferBlock(OP_READ_CAL_TABLE); }
LinkResult WriteCalTable() { return TransferBlock(OP_WRITE_CAL_TABLE); }

LinkResult WriteClock(const ClockSet& block) {
  StartTransfer();
  ClockSet sent = block;  // the transaction takes a writable area; a write leaves it as it is
  const BlockMapEntry& entry = BLOCK_MAP[OP_WRITE_CLOCK];
  return ShowLinkError(
      RunTransaction(entry.function, entry.baseRegister, sent.bytes, entry.length));
}

LinkResult ReadSensorData() { return TransferBlock(OP_READ_SENSOR_DATA); }
LinkResult SendReleaseHold() { return TransferBlock(OP_SEND_RELEASE_HOLD); }
LinkResult SendZoneHold() { return TransferBlock(OP_SEND_ZONE_HOLD); }
LinkResult ReadFaultLog() { return TransferBlock(OP_READ_FAULT_LOG); }
LinkResult ReadAlarmLog() { return TransferBlock(OP_READ_ALARM_LOG); }
LinkResult SendEnterService() { return TransferBlock(OP_SEND_ENTER_SERVICE); }
LinkResult SendReleaseService() { return TransferBlock(OP_SEND_RELEASE_SERVICE); }
LinkResult ReadTrendLog(int zone) { return TransferBlock(OP_READ_TREND_LOG, zone); }
