#include "ctl/port_list.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ctl/json_writer.h"
#include "ctl/text_columns.h"

namespace {

bool Has(const std::vector<gid_t>& groups, gid_t gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the bits of one class (owner 6, group 3, others 0: the shift) grant read and write.
bool ReadWrite(mode_t mode, int shift) {
  const mode_t rw = static_cast<mode_t>(06) << shift;
  return (mode & rw) == rw;
}

// Whether the permission bits let user read and write the device.
bool BitsAllow(const DeviceFacts& device, const UserFacts& user) {
  if (user.uid == 0) return true;
  if (user.uid == device.uid) return ReadWrite(device.mode, 6);
  if (Has(user.groups, device.gid)) return ReadWrite(device.mode, 3);
  return ReadWrite(device.mode, 0);
}

// Why the bits refuse user.
std::string RefusalByBits(const DeviceFacts& device, const UserFacts& user) {
  if (user.uid == device.uid) return "its mode does not let its owner (you) read and write it";
  const bool ownerMay = ReadWrite(device.mode, 6);
  const bool groupMay = ReadWrite(device.mode, 3);
  if (ReadWrite(device.mode, 0))
    return "its mode does not let group " + device.group + " (you are in it) read and write it";
  std::string reason;
  if (ownerMay && groupMay) {
    reason = "only owner " + device.owner + " and group " + device.group;
  } else if (ownerMay) {
    reason = "only owner " + device.owner;
  } else if (groupMay) {
    reason = "only group " + device.group;
  } else {
    reason = "only root";
  }
  reason += " may read and write it";
  if (groupMay && device.gid != 0 && !Has(user.groups, device.gid)) {
    if (Has(user.memberGroups, device.gid)) {
      reason += "; you joined group " + device.group + " after logging in: log in again";
    } else {
      reason += "; add yourself to group " + device.group + ": sudo usermod -aG " + device.group +
                " $USER, then log in again";
    }
  }
  return reason;
}

std::string UserName(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p && p->pw_name ? std::string(p->pw_name) : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g && g->gr_name ? std::string(g->gr_name) : std::to_string(gid);
}

}  // namespace

std::string ModeText(mode_t mode) {
  std::string text = "?rwxrwxrwx";
  switch (mode & S_IFMT) {
    case S_IFCHR:
      text[0] = 'c';
      break;
    case S_IFBLK:
      text[0] = 'b';
      break;
    case S_IFDIR:
      text[0] = 'd';
      break;
    case S_IFLNK:
      text[0] = 'l';
      break;
    case S_IFIFO:
      text[0] = 'p';
      break;
    case S_IFSOCK:
      text[0] = 's';
      break;
    case S_IFREG:
      text[0] = '-';
      break;
    default:
      break;
  }
  for (int i = 0; i < 9; ++i) {
    if (!(mode & (0400 >> i))) text[1 + i] = '-';
  }
  const struct {
    mode_t bit;
    int at;
    char set, unexecutable;
  } kSpecial[] = {{S_ISUID, 3, 's', 'S'}, {S_ISGID, 6, 's', 'S'}, {S_ISVTX, 9, 't', 'T'}};
  for (const auto& s : kSpecial) {
    if (mode & s.bit) text[s.at] = text[s.at] == 'x' ? s.set : s.unexecutable;
  }
  return text;
}

PortReport MakePortReport(const pc::FoundSerialPort& port, const DeviceFacts& device,
                          const UserFacts& user) {
  PortReport report;
  report.path = port.path;
  report.device = port.device;
  if (device.statError != 0) {
    report.reason = std::strerror(device.statError);
    return report;
  }
  report.owner = device.owner;
  report.group = device.group;
  report.mode = ModeText(device.mode);
  const bool bitsAllow = BitsAllow(device, user);
  report.canOpen = device.accessError < 0 ? bitsAllow : device.accessError == 0;
  if (!report.canOpen) {
    // The bits would let the user in and the system did not (an access list, a read-only file
    // system): the system's own reason.
    report.reason = bitsAllow ? std::strerror(device.accessError) : RefusalByBits(device, user);
  }
  return report;
}

UserFacts ProcessUserFacts() {
  UserFacts user;
  user.uid = geteuid();
  user.groups.push_back(getegid());
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> extra(static_cast<size_t>(count));
    const int got = getgroups(count, extra.data());
    if (got > 0) user.groups.insert(user.groups.end(), extra.begin(), extra.begin() + got);
  }
  if (const passwd* p = getpwuid(user.uid); p && p->pw_name) {
    int n = 32;
    std::vector<gid_t> member(static_cast<size_t>(n));
    if (getgrouplist(p->pw_name, p->pw_gid, member.data(), &n) < 0) {
      member.resize(static_cast<size_t>(n));  // n now holds how many there are
      if (getgrouplist(p->pw_name, p->pw_gid, member.data(), &n) < 0) n = 0;
    }
    member.resize(static_cast<size_t>(std::max(n, 0)));
    user.memberGroups = member;
  }
  return user;
}

std::vector<PortReport> ListPortReports(const std::string& root, const pc::UartProbe& probe,
                                        const UserFacts* user) {
  const std::string base = root == "/" ? std::string() : root;
  const UserFacts self = user ? *user : ProcessUserFacts();
  std::vector<PortReport> reports;
  for (const pc::FoundSerialPort& port : pc::FindSerialPorts(root, probe)) {
    const std::string path = base + port.path;
    DeviceFacts facts;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      facts.statError = errno;
    } else {
      facts.uid = st.st_uid;
      facts.gid = st.st_gid;
      facts.mode = st.st_mode;
      facts.owner = UserName(st.st_uid);
      facts.group = GroupName(st.st_gid);
      if (!user) {
        facts.accessError =
            faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
      }
    }
    reports.push_back(MakePortReport(port, facts, self));
  }
  return reports;
}

std::string PortsText(const std::vector<PortReport>& ports) {
  if (ports.empty()) return "no serial port found\n";
  std::vector<std::vector<std::string>> rows = {
      {"PORT", "DEVICE", "MODE", "OWNER", "GROUP", "ACCESS"}};
  for (const PortReport& p : ports) {
    rows.push_back({p.path, p.device, p.mode.empty() ? "-" : p.mode,
                    p.owner.empty() ? "-" : p.owner, p.group.empty() ? "-" : p.group,
                    p.canOpen ? "can open" : "cannot open: " + p.reason});
  }
  return AlignedColumns(rows);
}

std::string PortsJson(const std::vector<PortReport>& ports) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Key("ports");
  json.BeginArray();
  for (const PortReport& p : ports) {
    json.BeginObject();
    json.Member("path", p.path);
    json.Member("device", p.device);
    json.Member("canOpen", p.canOpen);
    json.Member("reason", p.reason);
    json.Member("owner", p.owner);
    json.Member("group", p.group);
    json.Member("permissions", p.mode);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return out;
}
