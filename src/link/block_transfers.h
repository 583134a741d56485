// Folder link/: the device link: the interrupt-driven serial driver, one Modbus RTU transaction
// (in the frames of modbus/modbus_protocol.h), the block operations and the frame trace. It stands
// on modbus/, model/ and the virtual PC (src/pc/) alone and draws nothing: it returns its results
// and reports through the LinkReporter its caller installs (link_reporter.h; the program's notice
// is app/'s), so that a program without a screen can use it as it is.
//
// The device link as the rest of the program sees it: the serial port of the link, and one
// operation per block of the monitor's memory. Each moves a whole block between the DeviceImage
// and the monitor in one Modbus transaction, addressed to LinkNode(), and returns its result; a
// failure is reported as well. A read changes its block only when it succeeds; a write never
// changes the image.
#pragma once

#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "model/blocks.h"

// The port of the link: 0 (COM1) or 1 (COM2), set by OpenLink.
extern int LinkPort;

// Opens COM2 when useSecondPort is set, else COM1, for the link (19200 baud 8N1, a 1601-byte
// buffer, no flow control) and makes it LinkPort. The SerialOpen status (0 done); any other
// status is reported as "SERIAL PORT ERROR".
uint16_t OpenLink(int useSecondPort);
// Closes LinkPort at the program's end.
void CloseLink();

// The words of a result: "NO ERROR", "TIME OUT ERROR", "CRC ERROR", "RESPONSE ERROR",
// "FUNCTION ERROR", "the monitor refused the request", and "SERIAL PORT ERROR" for a value
// outside the link's results.
const char* LinkResultText(LinkResult result);
// A failure as it is reported: the result's words, for a refusal with the last transaction's
// exception code and its name ("the monitor refused the request: exception 3 (illegal data
// value)").
std::string LinkFailureText(LinkResult result);
// Reports a result other than LINK_OK, in its LinkFailureText, to the installed reporter.
// Returns result.
LinkResult ReportLinkError(LinkResult result);

// The node the block operations address now: the link rules' node, else the image's
// nodeAddress.
uint8_t LinkNode();

// The block operations. zone is a zone index 0–15; another zone is refused as
// LINK_FUNCTION_ERROR (reported as well) and nothing is sent.
LinkResult ReadSystemParams();
LinkResult WriteSystemParams();
LinkResult ReadStatus();
LinkResult ReadZones();
LinkResult WriteZones();
LinkResult WriteZone(int zone);
LinkResult ReadCalTable();
LinkResult WriteCalTable();
LinkResult WriteClock(const ClockSet& block);
LinkResult ReadSensorData();
LinkResult SendReleaseHold();
LinkResult SendZoneHold();
LinkResult ReadFaultLog();
LinkResult ReadAlarmLog();
LinkResult SendEnterService();
LinkResult SendReleaseService();
LinkResult ReadTrendLog(int zone);
