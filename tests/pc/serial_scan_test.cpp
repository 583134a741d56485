// Finding the port: a device that is not there names the serial ports that are, found in a
// /dev tree the test makes (by-id names first, then by-path; USB adapters; built-in ports with a
// UART only).
#include "pc/serial_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/host/serial_info.h"
#include "pc/host/services.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "support/test_machine.h"

namespace pc {
void PrintTo(const FoundSerialPort& f, std::ostream* os) {
  *os << f.path << " (" << f.device << ")";
}
}  // namespace pc

namespace {

const char kFtdi[] = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char kArduino[] = "usb-Arduino__www.arduino.cc__0043_95437313934351E0E1B1-if00";
const char kCh340[] = "usb-1a86_USB2.0-Serial-if00-port0";

// A directory tree of the test's own, removed at the end.
class FakeRoot {
 public:
  FakeRoot() {
    if (!mkdtemp(dir_)) dir_[0] = '\0';
    Mkdir("/dev");
    Mkdir("/dev/serial");
    Mkdir("/dev/serial/by-id");
  }
  ~FakeRoot() { std::system(("rm -rf '" + std::string(dir_) + "'").c_str()); }
  FakeRoot(const FakeRoot&) = delete;
  FakeRoot& operator=(const FakeRoot&) = delete;

  std::string Path() const { return dir_; }
  void Mkdir(const std::string& p) const { mkdir((Path() + p).c_str(), 0755); }
  void File(const std::string& p) const { std::fclose(std::fopen((Path() + p).c_str(), "w")); }
  void Link(const std::string& p, const std::string& target) const {
    symlink(target.c_str(), (Path() + p).c_str());
  }
  // A by-id name for the device (made too unless it is left dangling).
  void Adapter(const std::string& name, const std::string& device, bool present = true) const {
    if (present) File("/dev/" + device);
    Link("/dev/serial/by-id/" + name, "../../" + device);
  }

 private:
  char dir_[40] = "/tmp/kvt-scan-XXXXXX";
};

using Found = std::vector<pc::FoundSerialPort>;

TEST(SerialScan, ByIdNamesFirstThenAdaptersThenBuiltInPortsWithAUart) {
  FakeRoot root;
  root.Adapter(kFtdi, "ttyUSB0");
  root.Adapter(kArduino, "ttyACM0");
  root.Adapter(kCh340, "ttyUSB3");
  root.Adapter("usb-gone-if00-port0", "ttyUSB7", false);  // leads nowhere
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM1", "ttyS0", "ttyS1", "ttyS12", "tty0",
                           "ttyprintk", "ttyUSBx", "console", "ttyAMA0"}) {
    root.File(std::string("/dev/") + name);
  }
  std::set<std::string> probed;
  const auto probe = [&](const std::string& path) {
    probed.insert(path);
    return path == root.Path() + "/dev/ttyS1" || path == root.Path() + "/dev/ttyS12";
  };
  const Found found = pc::FindSerialPorts(root.Path(), probe);
  const Found expected = {
      {std::string("/dev/serial/by-id/") + kCh340, "ttyUSB3"},
      {std::string("/dev/serial/by-id/") + kArduino, "ttyACM0"},
      {std::string("/dev/serial/by-id/") + kFtdi, "ttyUSB0"},
      {"/dev/ttyUSB2", "ttyUSB2"},
      {"/dev/ttyUSB10", "ttyUSB10"},
      {"/dev/ttyACM1", "ttyACM1"},
      {"/dev/ttyS1", "ttyS1"},
      {"/dev/ttyS12", "ttyS12"},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(probed, (std::set<std::string>{root.Path() + "/dev/ttyS0", root.Path() + "/dev/ttyS1",
                                           root.Path() + "/dev/ttyS12"}))
      << "only the built-in ports are asked for their UART";

  FakeRoot empty;
  EXPECT_TRUE(pc::FindSerialPorts(empty.Path(), probe).empty());
  EXPECT_TRUE(pc::FindSerialPorts(empty.Path() + "/none", probe).empty());
}

// Two identical adapters: their by-id names are equal, so one link stands for one of them; the
// by-path names (one per socket) come after the by-id ones and name both. The problem's text
// names each device once, by its first name.
TEST(SerialScan, ByPathNamesTellIdenticalAdaptersApart) {
  FakeRoot root;
  root.Mkdir("/dev/serial/by-path");
  root.Adapter(kCh340, "ttyUSB0");
  root.File("/dev/ttyUSB1");
  const std::string left = "pci-0000:00:14.0-usb-0:1:1.0-port0";
  const std::string right = "pci-0000:00:14.0-usb-0:2:1.0-port0";
  root.Link("/dev/serial/by-path/" + right, "../../ttyUSB1");
  root.Link("/dev/serial/by-path/" + left, "../../ttyUSB0");
  root.Link("/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0", "../../ttyUSB9");  // gone
  const Found found = pc::FindSerialPorts(root.Path(), [](const std::string&) { return false; });
  const Found expected = {
      {std::string("/dev/serial/by-id/") + kCh340, "ttyUSB0"},
      {"/dev/serial/by-path/" + left, "ttyUSB0"},
      {"/dev/serial/by-path/" + right, "ttyUSB1"},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(pc::WithFoundPorts("cannot open /dev/ttyUSB5", found, "/dev/ttyUSB5", 400),
            std::string("cannot open /dev/ttyUSB5; found /dev/serial/by-id/") + kCh340 +
                " (ttyUSB0), /dev/serial/by-path/" + right + " (ttyUSB1)");
}

// The UART type in sysfs tells without opening the device (which a user outside its group may
// not): 0 is no UART. Where sysfs has no type, the device itself is asked (a plain file here,
// which the driver's call refuses).
TEST(SerialScan, TheUartTypeInSysfsNeedsNoOpenDevice) {
  FakeRoot root;
  root.Mkdir("/sys");
  root.Mkdir("/sys/class");
  root.Mkdir("/sys/class/tty");
  const struct {
    const char* device;
    const char* type;  // null: no sysfs entry
  } ports[] = {{"ttyS0", "4\n"}, {"ttyS1", "0\n"}, {"ttyS2", nullptr}, {"ttyS3", "x"}};
  for (const auto& p : ports) {
    root.File(std::string("/dev/") + p.device);
    chmod((root.Path() + "/dev/" + p.device).c_str(), 0);  // nobody but root may open it
    if (!p.type) continue;
    root.Mkdir(std::string("/sys/class/tty/") + p.device);
    std::FILE* f = std::fopen((root.Path() + "/sys/class/tty/" + p.device + "/type").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(p.type, f);
    std::fclose(f);
  }
  EXPECT_EQ(pc::FindSerialPorts(root.Path()), (Found{{"/dev/ttyS0", "ttyS0"}}));
}

TEST(SerialScan, TheFirstTwoThatFitAreNamed) {
  const std::string ftdi = std::string("/dev/serial/by-id/") + kFtdi;
  const std::string arduino = std::string("/dev/serial/by-id/") + kArduino;
  const Found three = {{ftdi, "ttyUSB0"}, {arduino, "ttyACM0"}, {"/dev/ttyS1", "ttyS1"}};
  const std::string gist = "/dev/ttyS0 is not a serial port here";
  struct Case {
    const char* name;
    Found found;
    std::string unusable;
    size_t room;
    std::string text;
  };
  const Case cases[] = {
      {"nothing", {}, "/dev/ttyS0", 154, gist + "; no serial adapter found; is it plugged in?"},
      {"one", {{ftdi, "ttyUSB0"}}, "/dev/ttyS0", 154, gist + "; found " + ftdi + " (ttyUSB0)"},
      {"two of three", three, "/dev/ttyS0", 300,
       gist + "; found " + ftdi + " (ttyUSB0), " + arduino + " (ttyACM0)"},
      // The second by-id name does not fit: its device does.
      {"two that fit", three, "/dev/ttyS0", 154,
       gist + "; found " + ftdi + " (ttyUSB0), /dev/ttyACM0"},
      {"room for one", three, "/dev/ttyS0", 125, gist + "; found " + ftdi + " (ttyUSB0)"},
      {"room for device names", three, "/dev/ttyS0", 80,
       gist + "; found /dev/ttyUSB0, /dev/ttyACM0"},
      // The port that failed is not offered.
      {"not the failed one", three, "/dev/ttyUSB0", 154,
       gist + "; found " + arduino + " (ttyACM0), /dev/ttyS1"},
      {"only the failed one",
       {{"/dev/ttyS0", "ttyS0"}},
       "/dev/ttyS0",
       154,
       gist + "; no serial adapter found; is it plugged in?"},
      {"no room at all", three, "/dev/ttyS0", 40, gist},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = pc::WithFoundPorts(gist, c.found, c.unusable, c.room);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), std::max(c.room, gist.size()));
  }
}

// TIOCGSERIAL as a built-in port's driver answers it.
int gUartType = PORT_16550A;
int FakeGet(int, serial_struct* info) {
  *info = serial_struct{};
  info->type = gUartType;
  return 0;
}
int FakeSet(int, const serial_struct*) { return 0; }
const pc::SerialInfoCalls kFakeCalls{FakeGet, FakeSet};

TEST(SerialScan, ABuiltInPortCountsWhenTheDriverKnowsItsUart) {
  FakeRoot root;
  root.File("/dev/ttyS0");
  const std::string path = root.Path() + "/dev/ttyS0";
  EXPECT_FALSE(pc::BuiltInPortHasUart(path)) << "no serial driver behind a plain file";
  pc::SetSerialInfoCalls(&kFakeCalls);
  gUartType = PORT_16550A;
  EXPECT_TRUE(pc::BuiltInPortHasUart(path));
  gUartType = PORT_UNKNOWN;
  EXPECT_FALSE(pc::BuiltInPortHasUart(path));
  EXPECT_FALSE(pc::BuiltInPortHasUart(root.Path() + "/dev/ttyS9")) << "not there";
  pc::SetSerialInfoCalls(nullptr);
}

// The tty backend of COM1 under the machine, its device not there, the scan under a fake tree.
class PortNotThereTest : public HeadlessTest {
 protected:
  void TearDown() override {
    pc::SetSerialScanRoot("");
    pc::SetSerialInfoCalls(nullptr);
    HeadlessTest::TearDown();
  }
  // The problem of COM1 on path once the port is programmed.
  static std::string ProblemOf(const std::string& path) {
    StartHeadless({.com1 = path});
    pc::CpuRegisters r;
    r.ax = 0xE3;  // 9600 baud 8N1 through the BIOS: the device is opened
    pc::SoftwareInterrupt(0x14, r);
    pc::SafePoint();
    return pc::SerialPortProblem(0);
  }
};

TEST_F(PortNotThereTest, TheBottomRowNamesWhatIsThere) {
  FakeRoot root;
  root.Adapter(kFtdi, "ttyUSB0");
  root.File("/dev/ttyACM0");
  pc::SetSerialScanRoot(root.Path());
  const std::string missing = "/nonexistent/ttyUSB1";  // room for both on the two rows
  EXPECT_EQ(ProblemOf(missing), "COM1: cannot open " + missing +
                                    ": No such file or directory; found /dev/serial/by-id/" +
                                    kFtdi + " (ttyUSB0), /dev/ttyACM0");

  EXPECT_LE(ProblemOf(missing).size(), 160u);

  FakeRoot empty;
  pc::SetSerialScanRoot(empty.Path());
  EXPECT_EQ(ProblemOf(missing), "COM1: cannot open " + missing +
                                    ": No such file or directory; no serial adapter found; is it "
                                    "plugged in?");
  // Other troubles keep their own remedies.
  EXPECT_EQ(ProblemOf("/dev/null"), "COM1: cannot use /dev/null: it is not a serial device");
}

// A built-in port whose device node is there without its UART (the usual /dev/ttyS0 of a
// laptop): a link named like one leads to a pty, and the driver's answer is the test's.
TEST_F(PortNotThereTest, ABuiltInPortWithoutItsUartIsNotAPortHere) {
  FakeRoot root;
  root.Adapter(kFtdi, "ttyUSB0");
  pc::SetSerialScanRoot(root.Path());
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string port = root.Path() + "/ttyS0";
  root.Link("/ttyS0", ptsname(master));

  pc::SetSerialInfoCalls(&kFakeCalls);
  gUartType = PORT_UNKNOWN;
  EXPECT_EQ(ProblemOf(port), "COM1: " + port +
                                 " is not a serial port here; found /dev/serial/by-id/" + kFtdi +
                                 " (ttyUSB0)");
  EXPECT_FALSE(pc::SerialPortConnected(0));
  gUartType = PORT_16550A;
  EXPECT_EQ(ProblemOf(port), "");
  EXPECT_TRUE(pc::SerialPortConnected(0));
  // Without the test's answer the pty gives none: it is used.
  pc::SetSerialInfoCalls(nullptr);
  EXPECT_EQ(ProblemOf(port), "");
  pc::StopMachine();
  close(master);
}

}  // namespace
