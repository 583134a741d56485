#include "link/block_transfers.h"

#include <string>

#include "link/link_reporter.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "model/device_image.h"

int LinkPort = 0;

namespace {

// The line to the monitor: 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control, and a
// receive buffer of 1601 bytes (the longest response is 1507) that stops nobody.
constexpr uint16_t kLinkBaud = 19200;
constexpr int16_t kLinkParity = SERIAL_PARITY_NONE;
constexpr int16_t kLinkStopBits = 1;
constexpr int16_t kLinkDataBits = 8;
constexpr int16_t kLinkBufferLast = 1600;
constexpr int16_t kLinkHighWater = 1550;
constexpr int16_t kLinkLowWater = 100;
static_assert(kLinkBufferLast + 1 >= MODBUS_MAX_RESPONSE_SIZE);

// Indexed by the LinkResult + 4.
const char* const kLinkErrorTexts[] = {"the monitor refused the request",
                                       "FUNCTION ERROR",
                                       "RESPONSE ERROR",
                                       "CRC ERROR",
                                       "TIME OUT ERROR",
                                       "NO ERROR"};
constexpr int kLinkErrorTextCount = sizeof kLinkErrorTexts / sizeof kLinkErrorTexts[0];
// A result outside the table (a serial port status that the link's settings never give).
constexpr char kSerialErrorText[] = "SERIAL PORT ERROR";

void ReportFailure(const char* text) {
  if (LinkReporter* reporter = CurrentLinkReporter()) reporter->Failed(text, LinkPort);
}

// Whether the adapter's echo has been told since the link was opened.
bool gEchoTold = false;

std::string EchoNotice() {
  return "COM" + std::to_string(LinkPort + 1) +
         ": the adapter echoes what it sends (2-wire RS-485); echo is skipped";
}

void StartTransfer() {
  if (LinkReporter* reporter = CurrentLinkReporter()) reporter->TransferStarting();
}

// One transaction on the link; the first echo the link skips is told.
LinkResult RunTransaction(uint8_t function, uint16_t registerNumber, uint8_t* data, int length) {
  const LinkResult result = Transact(LinkPort, LinkNode(), function, registerNumber, data, length);
  if (!gEchoTold && LastTransactionSkippedEcho(LinkPort)) {
    gEchoTold = true;
    if (LinkReporter* reporter = CurrentLinkReporter()) reporter->Note(EchoNotice());
  }
  return result;
}

// One block of the map between area and the monitor; the per-zone operations take zone. A
// block read into the image is marked known.
LinkResult TransferBlock(BlockOperation operation, int zone, const BlockArea& area) {
  StartTransfer();
  const BlockMapEntry& entry = BLOCK_MAP[operation];
  if (entry.registerCount > 1 && (zone < 0 || zone >= entry.registerCount)) {
    return ReportLinkError(LINK_FUNCTION_ERROR);
  }
  if (area.data == nullptr || area.length != entry.length) {
    return ReportLinkError(LINK_FUNCTION_ERROR);
  }
  const LinkResult result = RunTransaction(entry.function, BlockRegister(operation, zone),
                                           area.data, static_cast<int>(area.length));
  if (result == LINK_OK && entry.function == MODBUS_READ_BLOCK) MarkBlockKnown(operation);
  return ReportLinkError(result);
}

// The block between the image and the monitor.
LinkResult TransferBlock(BlockOperation operation, int zone = 0) {
  return TransferBlock(operation, zone, ImageBlockArea(DeviceImage, operation, zone));
}

}  // namespace

uint16_t OpenLink(int useSecondPort) {
  const int port = useSecondPort ? 1 : 0;
  SerialSetBuffer(port, kLinkBufferLast, kLinkHighWater, kLinkLowWater);
  SerialSetFlowControl(port, SERIAL_FLOW_NONE);
  uint16_t status = SERIAL_OK;
  SerialOpen(port, kLinkBaud, kLinkParity, kLinkStopBits, kLinkDataBits, status);
  // Serial statuses share their numbers with link results (1 would read as LINK_OK), so every
  // failure gets the serial port text.
  if (status != SERIAL_OK) ReportFailure(kSerialErrorText);
  LinkPort = port;
  gEchoTold = false;
  return status;
}

void CloseLink() {
  if (LinkReporter* reporter = CurrentLinkReporter()) reporter->Closed();
  SerialClose(LinkPort);
}

const char* LinkResultText(LinkResult result) {
  const int index = result - LINK_EXCEPTION;
  return index >= 0 && index < kLinkErrorTextCount ? kLinkErrorTexts[index] : kSerialErrorText;
}

std::string LinkFailureText(LinkResult result) {
  std::string text = LinkResultText(result);
  if (result == LINK_EXCEPTION) {
    const uint8_t code = LastTransactionException(LinkPort);
    text += ": exception " + std::to_string(code);
    if (const char* name = ModbusExceptionName(code)) text += std::string(" (") + name + ")";
  }
  return text;
}

LinkResult ReportLinkError(LinkResult result) {
  if (result != LINK_OK) ReportFailure(LinkFailureText(result).c_str());
  return result;
}

uint8_t LinkNode() {
  const int node = CurrentLinkRules().node;
  return node > 0 ? static_cast<uint8_t>(node) : DeviceImage.system.nodeAddress();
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
  ClockSet sent = block;  // the transaction takes a writable area; a write leaves it as it is
  return TransferBlock(OP_WRITE_CLOCK, 0, BlockArea{sent.bytes, sizeof sent.bytes});
}

LinkResult ReadSensorData() { return TransferBlock(OP_READ_SENSOR_DATA); }
LinkResult SendReleaseHold() { return TransferBlock(OP_SEND_RELEASE_HOLD); }
LinkResult SendZoneHold() { return TransferBlock(OP_SEND_ZONE_HOLD); }
LinkResult ReadFaultLog() { return TransferBlock(OP_READ_FAULT_LOG); }
LinkResult ReadAlarmLog() { return TransferBlock(OP_READ_ALARM_LOG); }
LinkResult SendEnterService() { return TransferBlock(OP_SEND_ENTER_SERVICE); }
LinkResult SendReleaseService() { return TransferBlock(OP_SEND_RELEASE_SERVICE); }
LinkResult ReadTrendLog(int zone) { return TransferBlock(OP_READ_TREND_LOG, zone); }
