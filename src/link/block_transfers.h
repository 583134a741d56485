// Folder link/: the device link: the interrupt-driven serial driver, one Modbus RTU transaction
// (in the frames of modbus/modbus_protocol.h), the block operations and the frame trace. It stands
// on modbus/, model/ and the virtual PC (src/pc/) alone and draws nothing: it returns its results
// and reports through the LinkReporter its caller installs (link_reporter.h; the program's notice
// is app/'s), so that a program without a screen can use it as it is.
//
// The device link as the rest of the program sees it: the serial port of the link, and one
// operation per block of the monitor's memory. Each moves a whole block between the DeviceImage
// and the monitor in one Modbus transaction of a link session, addressed to its node
// (LinkNode()), and returns its result; a failure is reported to the session's reporter as well.
// A read changes its block only when it succeeds; a write never changes the image. Each
// operation comes twice: on a session the caller owns, and on kvt's own session (KvtLink()).
#pragma once

#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "link/link_session.h"
#include "model/blocks.h"

// Opens COM2 when useSecondPort is set, else COM1, for the session's link (19200 baud 8N1, a
// 1601-byte buffer, no flow control) and makes it the session's port. The SerialOpen status (0
// done); any other status is reported as "SERIAL PORT ERROR".
uint16_t OpenLink(LinkSession& session, int useSecondPort);
// Closes the session's port at the program's end.
void CloseLink(LinkSession& session);

// The words of a result: "NO ERROR", "TIME OUT ERROR", "CRC ERROR", "RESPONSE ERROR",
// "FUNCTION ERROR", "the monitor refused the request", and "SERIAL PORT ERROR" for a value
// outside the link's results.
const char* LinkResultText(LinkResult result);
// A failure as it is reported: the result's words, for a refusal with the session's last
// transaction's exception code and its name ("the monitor refused the request: exception 3
// (illegal data value)").
std::string LinkFailureText(const LinkSession& session, LinkResult result);
// Reports a result other than LINK_OK, in its LinkFailureText, to the session's reporter.
// Returns result.
LinkResult ReportLinkError(LinkSession& session, LinkResult result);

// The node the session's block operations address now: its rules' node, else the image's
// nodeAddress.
uint8_t LinkNode(const LinkSession& session);

// The block operations. zone is a zone index 0–15; another zone is refused as
// LINK_FUNCTION_ERROR (reported as well) and nothing is sent.
LinkResult ReadSystemParams(LinkSession& session);
LinkResult WriteSystemParams(LinkSession& session);
LinkResult ReadStatus(LinkSession& session);
LinkResult ReadZones(LinkSession& session);
LinkResult WriteZones(LinkSession& session);
LinkResult WriteZone(LinkSession& session, int zone);
LinkResult ReadCalTable(LinkSession& session);
LinkResult WriteCalTable(LinkSession& session);
LinkResult WriteClock(LinkSession& session, const ClockSet& block);
LinkResult ReadSensorData(LinkSession& session);
LinkResult SendReleaseHold(LinkSession& session);
LinkResult SendZoneHold(LinkSession& session);
LinkResult ReadFaultLog(LinkSession& session);
LinkResult ReadAlarmLog(LinkSession& session);
LinkResult SendEnterService(LinkSession& session);
LinkResult SendReleaseService(LinkSession& session);
LinkResult ReadTrendLog(LinkSession& session, int zone);

// kvt's session: the program's own rules (the node of the image, a 10 s gap and one retry, the
// node address of a response not looked at), its notice and its trace installed by the program.
LinkSession& KvtLink();

// The same on kvt's session, as kvt's screens use them.
uint16_t OpenLink(int useSecondPort);
void CloseLink();
std::string LinkFailureText(LinkResult result);
LinkResult ReportLinkError(LinkResult result);
uint8_t LinkNode();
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
