// The `ports` command's listing: the serial ports of this machine, each with whether this user
// can open it (read and write) and, when not, why: the device's owner, group and mode, and the
// way into its group where joining it would help.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pc/serial_scan.h"

// What stat (and, for the process itself, access) tells of a port's device.
struct DeviceFacts {
  int statError = 0;  // errno of stat, 0 when the device was found
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;    // st_mode: the file type and the permission bits
  std::string owner;  // the names of uid and gid, or their numbers when the system has no name
  std::string group;
  // errno of the check for read and write with the process's own identity, 0 when it may;
  // -1 when not asked: the permission bits alone decide.
  int accessError = -1;
};

// Who asks: the effective user and the groups it acts with now, and the groups the user database
// gives it (which include a group joined since this session logged in).
struct UserFacts {
  uid_t uid = 0;
  std::vector<gid_t> groups;        // the effective group and the supplementary ones
  std::vector<gid_t> memberGroups;  // from the user database
};

struct PortReport {
  std::string path;    // "/dev/serial/by-id/usb-…-port0", "/dev/ttyS0"
  std::string device;  // the device it points to: "ttyUSB0"
  bool canOpen = false;
  std::string reason;  // why not, empty when it can be opened
  std::string owner;   // of the device; empty when it could not be looked at
  std::string group;
  std::string mode;  // as ls shows it: "crw-rw----"
  bool operator==(const PortReport&) const = default;
};

// The mode as ls shows it: the type (c, b, d, l, p, s, -) and the nine permission characters,
// with s/S and t/T for the set-id and sticky bits.
std::string ModeText(mode_t mode);

// The report on one port from the facts alone. Root may open any device. Otherwise the one class
// of the permission bits that applies (owner, else group, else others) must grant read and
// write; an access check that was asked has the last word. The reason names who may open it;
// the hint "add yourself to group G: sudo usermod -aG G $USER, then log in again" is added only
// when the group may read and write, the user is not in it and it is not root's group (or "log in
// again" when the user database has the user in it already).
PortReport MakePortReport(const pc::FoundSerialPort& port, const DeviceFacts& device,
                          const UserFacts& user);

// The facts of this process's user: geteuid, getegid, getgroups, getgrouplist.
UserFacts ProcessUserFacts();

// The ports under root ("/" on this machine, a test's own tree otherwise) as pc::FindSerialPorts
// finds them (by-id names, then ttyUSB*, ttyACM* and the ttyS* that probe finds a UART in), each
// with its report. The devices are looked at under root with stat; with user null the user is
// this process's and the system's access check is asked too, with a user given the permission
// bits alone decide (the system answers only for this process).
std::vector<PortReport> ListPortReports(const std::string& root,
                                        const pc::UartProbe& probe = pc::BuiltInPortHasUart,
                                        const UserFacts* user = nullptr);

// One line per port in aligned columns under a heading (PORT, DEVICE, MODE, OWNER, GROUP, ACCESS),
// the access as "can open" or "cannot open: " and the reason; "no serial port found" when there
// are none.
std::string PortsText(const std::vector<PortReport>& ports);
// {"ports":[{"path","device","canOpen","reason","owner","group","permissions"}: permissions as ls
// shows them, …]}
std::string PortsJson(const std::vector<PortReport>& ports);
