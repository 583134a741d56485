#include "link/block_transfers.h"

#include <string>

#include "link/link_reporter.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "model/device_image.h"
#include "pc/serial_ports.h"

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

void ReportFailure(LinkSession& session, const char* text) {
  if (session.reporter) session.reporter->Failed(text, session.port);
}

std::string EchoNotice(int port) {
  return "COM" + std::to_string(port + 1) +
         ": the adapter echoes what it sends (2-wire RS-485); echo is skipped";
}

void StartTransfer(LinkSession& session) {
  if (session.reporter) session.reporter->TransferStarting();
}

// A note on the line: always in the trace, and told unless it is for support only.
void TellNote(LinkSession& session, const pc::LineNote& note) {
  session.trace.Line(note.text);
  if (note.tell && session.reporter) session.reporter->Note(note.text);
}

// One transaction on the link; the first echo the link skips is told, and what the port found
// out about the line (a telnet server).
LinkResult RunTransaction(LinkSession& session, uint8_t function, uint16_t registerNumber,
                          uint8_t* data, int length) {
  const LinkResult result =
      Transact(session, LinkNode(session), function, registerNumber, data, length);
  for (const pc::LineNote& note : pc::TakeSerialPortNotes(session.port)) TellNote(session, note);
  if (!session.echoTold && session.lastEchoSkipped) {
    session.echoTold = true;
    TellNote(session, {EchoNotice(session.port)});
  }
  return result;
}

// One block of the map between area and the monitor; the per-zone operations take zone. A
// block read into the image is marked known.
LinkResult TransferBlock(LinkSession& session, BlockOperation operation, int zone,
                         const BlockArea& area) {
  StartTransfer(session);
  const BlockMapEntry& entry = BLOCK_MAP[operation];
  if (entry.registerCount > 1 && (zone < 0 || zone >= entry.registerCount)) {
    return ReportLinkError(session, LINK_FUNCTION_ERROR);
  }
  if (area.data == nullptr || area.length != entry.length) {
    return ReportLinkError(session, LINK_FUNCTION_ERROR);
  }
  const LinkResult result = RunTransaction(session, entry.function, BlockRegister(operation, zone),
                                           area.data, static_cast<int>(area.length));
  if (result == LINK_OK && entry.function == MODBUS_READ_BLOCK) MarkBlockKnown(operation);
  return ReportLinkError(session, result);
}

// The block between the image and the monitor.
LinkResult TransferBlock(LinkSession& session, BlockOperation operation, int zone = 0) {
  return TransferBlock(session, operation, zone, ImageBlockArea(DeviceImage, operation, zone));
}

}  // namespace

uint16_t OpenLink(LinkSession& session, int useSecondPort) {
  const int port = useSecondPort ? 1 : 0;
  SerialSetBuffer(port, kLinkBufferLast, kLinkHighWater, kLinkLowWater);
  SerialSetFlowControl(port, SERIAL_FLOW_NONE);
  uint16_t status = SERIAL_OK;
  SerialOpen(port, kLinkBaud, kLinkParity, kLinkStopBits, kLinkDataBits, status);
  session.port = port;
  session.echoTold = false;
  // Serial statuses share their numbers with link results (1 would read as LINK_OK), so every
  // failure gets the serial port text.
  if (status != SERIAL_OK) ReportFailure(session, kSerialErrorText);
  return status;
}

void CloseLink(LinkSession& session) {
  if (session.reporter) session.reporter->Closed();
  SerialClose(session.port);
}

const char* LinkResultText(LinkResult result) {
  const int index = result - LINK_EXCEPTION;
  return index >= 0 && index < kLinkErrorTextCount ? kLinkErrorTexts[index] : kSerialErrorText;
}

std::string LinkFailureText(const LinkSession& session, LinkResult result) {
  std::string text = LinkResultText(result);
  if (result == LINK_EXCEPTION) {
    const uint8_t code = session.lastException;
    text += ": exception " + std::to_string(code);
    if (const char* name = ModbusExceptionName(code)) text += std::string(" (") + name + ")";
  }
  return text;
}

LinkResult ReportLinkError(LinkSession& session, LinkResult result) {
  if (result != LINK_OK) ReportFailure(session, LinkFailureText(session, result).c_str());
  return result;
}

uint8_t LinkNode(const LinkSession& session) {
  const int node = session.rules.node;
  return node > 0 ? static_cast<uint8_t>(node) : DeviceImage.system.nodeAddress();
}

LinkResult ReadSystemParams(LinkSession& s) { return TransferBlock(s, OP_READ_SYSTEM_PARAMS); }
LinkResult WriteSystemParams(LinkSession& s) { return TransferBlock(s, OP_WRITE_SYSTEM_PARAMS); }
LinkResult ReadStatus(LinkSession& s) { return TransferBlock(s, OP_READ_STATUS); }
LinkResult ReadZones(LinkSession& s) { return TransferBlock(s, OP_READ_ZONES); }
LinkResult WriteZones(LinkSession& s) { return TransferBlock(s, OP_WRITE_ZONES); }
LinkResult WriteZone(LinkSession& s, int zone) { return TransferBlock(s, OP_WRITE_ZONE, zone); }
LinkResult ReadCalTable(LinkSession& s) { return TransferBlock(s, OP_READ_CAL_TABLE); }
LinkResult WriteCalTable(LinkSession& s) { return TransferBlock(s, OP_WRITE_CAL_TABLE); }

LinkResult WriteClock(LinkSession& session, const ClockSet& block) {
  ClockSet sent = block;  // the transaction takes a writable area; a write leaves it as it is
  return TransferBlock(session, OP_WRITE_CLOCK, 0, BlockArea{sent.bytes, sizeof sent.bytes});
}

LinkResult ReadSensorData(LinkSession& s) { return TransferBlock(s, OP_READ_SENSOR_DATA); }
LinkResult SendReleaseHold(LinkSession& s) { return TransferBlock(s, OP_SEND_RELEASE_HOLD); }
LinkResult SendZoneHold(LinkSession& s) { return TransferBlock(s, OP_SEND_ZONE_HOLD); }
LinkResult ReadFaultLog(LinkSession& s) { return TransferBlock(s, OP_READ_FAULT_LOG); }
LinkResult ReadAlarmLog(LinkSession& s) { return TransferBlock(s, OP_READ_ALARM_LOG); }
LinkResult SendEnterService(LinkSession& s) { return TransferBlock(s, OP_SEND_ENTER_SERVICE); }
LinkResult SendReleaseService(LinkSession& s) { return TransferBlock(s, OP_SEND_RELEASE_SERVICE); }
LinkResult ReadTrendLog(LinkSession& s, int zone) {
  return TransferBlock(s, OP_READ_TREND_LOG, zone);
}

LinkSession& KvtLink() {
  static LinkSession session;  // the defaults are kvt's rules
  return session;
}

uint16_t OpenLink(int useSecondPort) { return OpenLink(KvtLink(), useSecondPort); }
void CloseLink() { CloseLink(KvtLink()); }
std::string LinkFailureText(LinkResult result) { return LinkFailureText(KvtLink(), result); }
LinkResult ReportLinkError(LinkResult result) { return ReportLinkError(KvtLink(), result); }
uint8_t LinkNode() { return LinkNode(KvtLink()); }
LinkResult ReadSystemParams() { return ReadSystemParams(KvtLink()); }
LinkResult WriteSystemParams() { return WriteSystemParams(KvtLink()); }
LinkResult ReadStatus() { return ReadStatus(KvtLink()); }
LinkResult ReadZones() { return ReadZones(KvtLink()); }
LinkResult WriteZones() { return WriteZones(KvtLink()); }
LinkResult WriteZone(int zone) { return WriteZone(KvtLink(), zone); }
LinkResult ReadCalTable() { return ReadCalTable(KvtLink()); }
LinkResult WriteCalTable() { return WriteCalTable(KvtLink()); }
LinkResult WriteClock(const ClockSet& block) { return WriteClock(KvtLink(), block); }
LinkResult ReadSensorData() { return ReadSensorData(KvtLink()); }
LinkResult SendReleaseHold() { return SendReleaseHold(KvtLink()); }
LinkResult SendZoneHold() { return SendZoneHold(KvtLink()); }
LinkResult ReadFaultLog() { return ReadFaultLog(KvtLink()); }
LinkResult ReadAlarmLog() { return ReadAlarmLog(KvtLink()); }
LinkResult SendEnterService() { return SendEnterService(KvtLink()); }
LinkResult SendReleaseService() { return SendReleaseService(KvtLink()); }
LinkResult ReadTrendLog(int zone) { return ReadTrendLog(KvtLink(), zone); }
