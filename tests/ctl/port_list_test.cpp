// The ports listing: who may open each port and why not, from stat facts and a user of the
// test's own, and the listing of a /dev tree the test makes.
#include "ctl/port_list.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

void PrintTo(const PortReport& r, std::ostream* os) {
  *os << "{" << r.path << ", " << r.device << ", " << (r.canOpen ? "can" : "cannot") << ", \""
      << r.reason << "\", " << r.owner << ", " << r.group << ", " << r.mode << "}";
}

namespace {

constexpr gid_t kDialout = 20;
constexpr gid_t kUucp = 14;
constexpr uid_t kMe = 1000;
const char kHint[] =
    "; add yourself to group dialout: sudo usermod -aG dialout $USER, then log in again";

DeviceFacts Device(uid_t uid, const char* owner, gid_t gid, const char* group, mode_t bits) {
  DeviceFacts d;
  d.uid = uid;
  d.owner = owner;
  d.gid = gid;
  d.group = group;
  d.mode = S_IFCHR | bits;
  return d;
}

TEST(PortList, WhoMayOpenAndWhyNot) {
  const UserFacts me{kMe, {1000}, {1000}};
  const UserFacts inDialout{kMe, {1000, kDialout}, {1000, kDialout}};
  const UserFacts joinedLater{kMe, {1000}, {1000, kDialout}};
  const UserFacts root{0, {0}, {0}};
  DeviceFacts readOnlyFs = Device(0, "root", kDialout, "dialout", 0660);
  readOnlyFs.accessError = EROFS;
  DeviceFacts accessList = Device(0, "root", kDialout, "dialout", 0660);
  accessList.accessError = 0;
  DeviceFacts gone;
  gone.statError = ENOENT;
  struct Case {
    const char* name;
    DeviceFacts device;
    UserFacts user;
    bool canOpen;
    std::string reason;
  };
  const Case cases[] = {
      {"owner rw", Device(kMe, "me", 1000, "me", 0600), me, true, ""},
      {"owner without rw, group rw", Device(kMe, "me", kDialout, "dialout", 0460), inDialout, false,
       "its mode does not let its owner (you) read and write it"},
      {"group rw, a member", Device(0, "root", kDialout, "dialout", 0660), inDialout, true, ""},
      {"group rw, not a member", Device(0, "root", kDialout, "dialout", 0660), me, false,
       std::string("only owner root and group dialout may read and write it") + kHint},
      {"group rw, joined since logging in", Device(0, "root", kDialout, "dialout", 0660),
       joinedLater, false,
       "only owner root and group dialout may read and write it; you joined group dialout "
       "after logging in: log in again"},
      {"group uucp", Device(0, "root", kUucp, "uucp", 0060), me, false,
       "only group uucp may read and write it; add yourself to group uucp: sudo usermod -aG "
       "uucp $USER, then log in again"},
      {"group read only", Device(0, "root", kDialout, "dialout", 0640), me, false,
       "only owner root may read and write it"},
      {"root only", Device(0, "root", 0, "root", 0600), me, false,
       "only owner root may read and write it"},
      {"root's group", Device(0, "root", 0, "root", 0660), me, false,
       "only owner root and group root may read and write it"},
      {"a member without group rw", Device(0, "root", kDialout, "dialout", 0606), inDialout,
       false, "its mode does not let group dialout (you are in it) read and write it"},
      {"no one", Device(0, "root", kDialout, "dialout", 0000), me, false,
       "only root may read and write it"},
      {"others rw", Device(0, "root", kDialout, "dialout", 0666), me, true, ""},
      {"root opens anything", Device(kMe, "me", kDialout, "dialout", 0000), root, true, ""},
      {"the system refuses what the bits allow", readOnlyFs, inDialout, false,
       std::strerror(EROFS)},
      {"the system allows what the bits refuse", accessList, me, true, ""},
      {"the device is gone", gone, me, false, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PortReport r = MakePortReport({"/dev/ttyUSB0", "ttyUSB0"}, c.device, c.user);
    EXPECT_EQ(r.path, "/dev/ttyUSB0");
    EXPECT_EQ(r.device, "ttyUSB0");
    EXPECT_EQ(r.canOpen, c.canOpen);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.owner, c.device.owner);
    EXPECT_EQ(r.group, c.device.group);
    EXPECT_EQ(r.mode, c.device.statError ? "" : ModeText(c.device.mode));
  }
}

TEST(PortList, ModeAsLsShowsIt) {
  EXPECT_EQ(ModeText(S_IFCHR | 0660), "crw-rw----");
  EXPECT_EQ(ModeText(S_IFCHR | 0600), "crw-------");
  EXPECT_EQ(ModeText(S_IFREG | 0644), "-rw-r--r--");
  EXPECT_EQ(ModeText(S_IFDIR | 01777), "drwxrwxrwt");
  EXPECT_EQ(ModeText(S_IFREG | 06754), "-rwsr-sr--");
  EXPECT_EQ(ModeText(S_IFBLK | 04640), "brwSr-----");
}

// A directory tree of the test's own, removed at the end.
class FakeRoot {
 public:
  FakeRoot() {
    if (!mkdtemp(dir_)) dir_[0] = '\0';
    for (const char* d : {"/dev", "/dev/serial", "/dev/serial/by-id"}) {
      mkdir((Path() + d).c_str(), 0755);
    }
  }
  ~FakeRoot() { std::system(("rm -rf '" + std::string(dir_) + "'").c_str()); }
  FakeRoot(const FakeRoot&) = delete;
  FakeRoot& operator=(const FakeRoot&) = delete;

  std::string Path() const { return dir_; }
  // A plain file standing for the device, with the permission bits.
  void Device(const std::string& name, mode_t bits) const {
    const std::string p = Path() + "/dev/" + name;
    std::fclose(std::fopen(p.c_str(), "w"));
    chmod(p.c_str(), bits);
  }
  void ById(const std::string& name, const std::string& device) const {
    symlink(("../../" + device).c_str(), (Path() + "/dev/serial/by-id/" + name).c_str());
  }

 private:
  char dir_[40] = "/tmp/kvt-ports-XXXXXX";
};

std::string Name(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p ? p->pw_name : std::to_string(uid);
}
std::string GroupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g ? g->gr_name : std::to_string(gid);
}

TEST(PortList, ListsTheTreeWithEachDevicesFacts) {
  FakeRoot root;
  const char ftdi[] = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  root.Device("ttyUSB0", 0666);
  root.ById(ftdi, "ttyUSB0");
  root.Device("ttyACM1", 0600);
  root.Device("ttyS0", 0666);  // no UART
  root.Device("ttyS1", 0660);
  const auto probe = [&](const std::string& path) { return path == root.Path() + "/dev/ttyS1"; };
  // The files are this process's; a user of the test's own that is neither their owner nor in
  // their group, so that the bits decide even when the test runs as root.
  const uid_t owner = geteuid();
  const gid_t group = getegid();
  const UserFacts other{owner + 1, {group + 1}, {group + 1}};
  const std::string me = Name(owner), mine = GroupName(group);
  std::string groupReason = "only owner " + me + " and group " + mine + " may read and write it";
  if (group != 0) {
    groupReason += "; add yourself to group " + mine + ": sudo usermod -aG " + mine +
                   " $USER, then log in again";
  }
  const std::vector<PortReport> expected = {
      {std::string("/dev/serial/by-id/") + ftdi, "ttyUSB0", true, "", me, mine, "-rw-rw-rw-"},
      {"/dev/ttyACM1", "ttyACM1", false, "only owner " + me + " may read and write it", me, mine,
       "-rw-------"},
      {"/dev/ttyS1", "ttyS1", false, groupReason, me, mine, "-rw-rw----"},
  };
  EXPECT_EQ(ListPortReports(root.Path(), probe, &other), expected);

  // This process, the owner: the system's own check lets it in.
  const std::vector<PortReport> own = ListPortReports(root.Path(), probe);
  ASSERT_EQ(own.size(), 3u);
  for (const PortReport& r : own) {
    EXPECT_TRUE(r.canOpen) << r.path;
    EXPECT_EQ(r.reason, "") << r.path;
  }
}

TEST(PortList, TextAlignsTheColumns) {
  const std::vector<PortReport> ports = {
      {"/dev/serial/by-id/usb-x-port0", "ttyUSB0", true, "", "root", "dialout", "crw-rw----"},
      {"/dev/ttyS0", "ttyS0", false, "only owner root may read and write it", "root", "root",
       "crw-------"},
      {"/dev/ttyS9", "ttyS9", false, "No such file or directory", "", "", ""},
  };
  EXPECT_EQ(PortsText(ports),
            "PORT                           DEVICE   MODE        OWNER  GROUP    ACCESS\n"
            "/dev/serial/by-id/usb-x-port0  ttyUSB0  crw-rw----  root   dialout  can open\n"
            "/dev/ttyS0                     ttyS0    crw-------  root   root     cannot open: "
            "only owner root may read and write it\n"
            "/dev/ttyS9                     ttyS9    -           -      -        cannot open: "
            "No such file or directory\n");
  EXPECT_EQ(PortsText({}), "no serial port found\n");
}

TEST(PortList, JsonHoldsEveryPortsMembers) {
  const std::vector<PortReport> ports = {
      {"/dev/serial/by-id/usb-x-port0", "ttyUSB0", true, "", "root", "dialout", "crw-rw----"},
      {"/dev/ttyS0", "ttyS0", false, std::string("only owner root and group dialout may read and write it") + kHint,
       "root", "dialout", "crw-rw----"},
  };
  const nlohmann::json doc = nlohmann::json::parse(PortsJson(ports));
  ASSERT_EQ(doc.size(), 1u);
  ASSERT_EQ(doc["ports"].size(), 2u);
  for (size_t i = 0; i < ports.size(); ++i) {
    const nlohmann::json& p = doc["ports"][i];
    EXPECT_EQ(p.size(), 7u);
    EXPECT_EQ(p["path"], ports[i].path);
    EXPECT_EQ(p["device"], ports[i].device);
    EXPECT_EQ(p["canOpen"], ports[i].canOpen);
    EXPECT_EQ(p["reason"], ports[i].reason);
    EXPECT_EQ(p["owner"], ports[i].owner);
    EXPECT_EQ(p["group"], ports[i].group);
    EXPECT_EQ(p["permissions"], ports[i].mode);
  }
  EXPECT_EQ(nlohmann::json::parse(PortsJson({})), nlohmann::json::parse(R"({"ports":[]})"));
}

}  // namespace
