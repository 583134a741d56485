// The tty backend: a serial device (a port, a USB adapter, a pty) in raw mode, opened exclusively,
// with the line settings and the modem lines of the UART.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/host/serial_host.h"
#include "pc/host/serial_info.h"
#include "pc/serial_scan.h"

namespace pc {
namespace {

// Output the device has not taken yet beyond which the UART's transmitter reports busy.
constexpr size_t kMaxPendingOutput = 4096;
// A device that failed is tried again at most this often.
constexpr uint64_t kRetryIntervalMs = 1000;

struct SpeedEntry {
  uint32_t baud;
  speed_t code;
};
constexpr std::array<SpeedEntry, 19> kSpeeds{{{50, B50},
                                              {75, B75},
                                              {110, B110},
                                              {134, B134},
                                              {150, B150},
                                              {200, B200},
                                              {300, B300},
                                              {600, B600},
                                              {1200, B1200},
                                              {1800, B1800},
                                              {2400, B2400},
                                              {4800, B4800},
                                              {9600, B9600},
                                              {19200, B19200},
                                              {38400, B38400},
                                              {57600, B57600},
                                              {115200, B115200},
                                              {230400, B230400},
                                              {460800, B460800}}};

// The standard speed nearest to baud (a UART divisor need not give a standard rate exactly).
speed_t NearestSpeed(uint32_t baud) {
  const SpeedEntry* best = &kSpeeds[0];
  for (const SpeedEntry& e : kSpeeds) {
    const auto distance = [baud](uint32_t b) { return b > baud ? b - baud : baud - b; };
    if (distance(e.baud) < distance(best->baud)) best = &e;
  }
  return best->code;
}

std::string ErrorText(int error) { return std::strerror(error); }

// The problem texts take the two bottom rows of the 80-column screen, after "COM1: ".
constexpr size_t kProblemRoom = 2 * 80 - 6;

// Whether path (or the device it links to) is a built-in port, ttyS and a number.
bool NamesBuiltInPort(const std::string& path) {
  const auto baseName = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  if (IsBuiltInPortName(baseName(path))) return true;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) && IsBuiltInPortName(baseName(resolved));
}

// A device that is not there names the serial ports that are.
std::string NotTherePortText(const std::string& path, const std::string& gist) {
  return WithFoundPorts(gist, FindHostSerialPorts(), path, kProblemRoom);
}

// The problem of a device that cannot be opened: when it is not there, with the ports found.
std::string OpenFailureText(const std::string& path, int error) {
  const bool named = path.find('/') != std::string::npos;  // else a misspelt port name
  if ((error == ENOENT && named) || error == ENODEV || error == ENXIO) {
    return NotTherePortText(path, "cannot open " + path + ": " + ErrorText(error));
  }
  // A built-in port without its UART (the driver made the device node all the same).
  if (error == EIO && NamesBuiltInPort(path)) {
    return NotTherePortText(path, path + " is not a serial port here");
  }
  return SerialOpenProblemText(path, error);
}

class TtySerialBackend final : public SerialBackend {
 public:
  explicit TtySerialBackend(std::string path) : path_(std::move(path)) {}
  ~TtySerialBackend() override { Close(); }

  void Configure(const LineSettings& settings) override {
    settings_ = settings;
    haveSettings_ = true;
    if (fd_ < 0) {
      Open(NowMs());  // applies the settings
    } else if (!ApplySettings()) {
      Close();  // a line that cannot be set up is of no use; the next open tries again
    }
  }

  void SetModemControl(bool dtr, bool rts) override {
    dtr_ = dtr;
    rts_ = rts;
    haveModemControl_ = true;
    if (Open(NowMs())) ApplyModemControl();
  }

  uint8_t ModemStatus() override {
    if (fd_ < 0) return 0;
    int bits = 0;
    if (!modemIoctls_ || ioctl(fd_, TIOCMGET, &bits) != 0) {
      // A pty has no modem lines: report a peer that is there and ready.
      modemIoctls_ = false;
      return MODEM_CTS | MODEM_DSR | MODEM_DCD;
    }
    uint8_t status = 0;
    if (bits & TIOCM_CTS) status |= MODEM_CTS;
    if (bits & TIOCM_DSR) status |= MODEM_DSR;
    if (bits & TIOCM_RNG) status |= MODEM_RI;
    if (bits & TIOCM_CAR) status |= MODEM_DCD;
    return status;
  }

  void Write(const uint8_t* data, size_t size, uint64_t nowMs) override {
    if (!Open(nowMs)) return;  // nothing to send to: the bytes are lost, as the problem says
    const size_t lost = HoldOutput(pending_, data, size, 2 * kMaxPendingOutput);
    if (lost > 0) {
      lostOutput_ += lost;
      problem_ = OutputLostText(path_, lostOutput_);
    }
    // The driver sends a frame a byte at a time; the bytes leave together when the program
    // next waits (FlushOutput), or once a good part of the buffer is used.
    if (pending_.size() >= kMaxPendingOutput / 2) FlushPending();
  }

  void FlushOutput() override { FlushPending(); }

  bool OpenNow(uint64_t nowMs) override { return Open(nowMs, true); }

  size_t Read(uint8_t* data, size_t max, uint64_t) override {
    if (fd_ < 0) return 0;
    if (writeBlocked_) FlushPending();
    // While a frame is being gathered nothing is read: no answer can come to what has not been
    // sent, and the bytes of the line wait in the device until the program waits.
    if (!pending_.empty()) return 0;
    if (fd_ < 0 || max == 0) return 0;
    std::string gone;
    const size_t got = BytesRead(read(fd_, data, max), "the line was hung up", &gone);
    if (got > 0) ForgetLostOutput();  // the line carries bytes again
    if (!gone.empty()) Lost(gone);
    return got;
  }

  bool IsOpen() const override { return fd_ >= 0; }
  int PollFd() const override { return fd_; }
  short PollEvents() const override {
    return static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT));
  }
  bool CanWrite() const override { return pending_.size() < kMaxPendingOutput; }
  std::string Problem() const override { return problem_; }

 private:
  // Opens the device unless it is open; a failed device is tried again at most once a second,
  // or at once when now is set.
  bool Open(uint64_t nowMs, bool now = false) {
    if (fd_ >= 0) return true;
    if (!now && attempted_ && nowMs - lastAttemptMs_ < kRetryIntervalMs) return false;
    attempted_ = true;
    lastAttemptMs_ = nowMs;
    const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      problem_ = OpenFailureText(path_, errno);
      return false;
    }
    if (!isatty(fd)) {
      problem_ = "cannot use " + path_ + ": it is not a serial device";
      close(fd);
      return false;
    }
    if (NamesBuiltInPort(path_) && !UartTypeKnown(fd)) {
      close(fd);
      problem_ = NotTherePortText(path_, path_ + " is not a serial port here");
      return false;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
      problem_ = SetupProblem("tcgetattr");
      close(fd);
      return false;
    }
    // Exclusive: no second program may open the port and corrupt the dialogue. flock also
    // keeps out the programs that lock ports that way.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
      problem_ = SerialOpenProblemText(path_, errno == EWOULDBLOCK ? EBUSY : errno);
      close(fd);
      return false;
    }
    fd_ = fd;
    savedTermios_ = tio;      // given back at close
    lowLatency_.Enable(fd_);  // and the driver's flags too
    modemIoctls_ = true;
    pending_.clear();
    problem_.clear();
    lostOutput_ = 0;
    if (!(haveSettings_ ? ApplySettings() : ApplyRaw(tio))) {
      Close();
      return false;
    }
    if (haveModemControl_) ApplyModemControl();
    // What arrived before the program took the port is no reply to it.
    if (tcflush(fd_, TCIFLUSH) != 0) {
      problem_ = SetupProblem("tcflush");
      Close();
      return false;
    }
    return true;
  }

  // "cannot set up PATH: CALL failed: reason" for the errno of a failed termios call.
  std::string SetupProblem(const char* call) const {
    return "cannot set up " + path_ + ": " + call + " failed: " + ErrorText(errno);
  }

  // Raw mode with the device's own speed; false (and the problem) when it cannot be set.
  bool ApplyRaw(termios& tio) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
      problem_ = SetupProblem("tcsetattr");
      return false;
    }
    return true;
  }

  // The UART's line settings on the device; false (and the problem) when they cannot be set.
  bool ApplySettings() {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) {
      problem_ = SetupProblem("tcgetattr");
      return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CSTOPB | CMSPAR);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    switch (settings_.dataBits) {
      case 5:
        tio.c_cflag |= CS5;
        break;
      case 6:
        tio.c_cflag |= CS6;
        break;
      case 7:
        tio.c_cflag |= CS7;
        break;
      default:
        tio.c_cflag |= CS8;
        break;
    }
    if (settings_.stopBits == 2) tio.c_cflag |= CSTOPB;
    switch (settings_.parity) {
      case 'O':
        tio.c_cflag |= PARENB | PARODD;
        break;
      case 'E':
        tio.c_cflag |= PARENB;
        break;
      case 'M':
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
      case 'S':
        tio.c_cflag |= PARENB | CMSPAR;
        break;
      default:
        break;
    }
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = NearestSpeed(settings_.baud);
    if (cfsetispeed(&tio, speed) != 0) {
      problem_ = SetupProblem("cfsetispeed");
      return false;
    }
    if (cfsetospeed(&tio, speed) != 0) {
      problem_ = SetupProblem("cfsetospeed");
      return false;
    }
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
      problem_ = SetupProblem("tcsetattr");
      return false;
    }
    return true;
  }

  void ApplyModemControl() {
    if (!modemIoctls_) return;
    const int lines = TIOCM_DTR | TIOCM_RTS;
    int set = (dtr_ ? TIOCM_DTR : 0) | (rts_ ? TIOCM_RTS : 0);
    int clear = lines & ~set;
    if ((set && ioctl(fd_, TIOCMBIS, &set) != 0) || (clear && ioctl(fd_, TIOCMBIC, &clear) != 0)) {
      modemIoctls_ = false;  // a pty: no modem lines to drive
    }
  }

  void FlushPending() {
    writeBlocked_ = false;
    while (fd_ >= 0 && !pending_.empty()) {
      const ssize_t n = write(fd_, pending_.data(), pending_.size());
      if (n > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Lost(ErrorText(errno));
        // Full: the rest goes when the descriptor is writable again (POLLOUT wakes the wait).
        writeBlocked_ = fd_ >= 0 && !pending_.empty();
        break;
      }
    }
  }

  // The device went away (unplugged, hung up, pty closed): closed so that poll does not spin,
  // tried again at the next write.
  void Lost(const std::string& reason) {
    Close();
    problem_ = path_ + " was disconnected (" + reason + ")";
    attempted_ = true;
    lastAttemptMs_ = NowMs();
  }

  // The device gets back the settings it had before the program opened it (on a device that
  // went away this fails, and there is nothing left to give them back to).
  void Close() {
    if (fd_ < 0) return;
    tcsetattr(fd_, TCSANOW, &savedTermios_);
    lowLatency_.Restore(fd_);
    ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
    pending_.clear();
  }

  void ForgetLostOutput() {
    if (lostOutput_ == 0) return;
    if (problem_ == OutputLostText(path_, lostOutput_)) problem_.clear();
    lostOutput_ = 0;
  }

  std::string path_;
  int fd_ = -1;
  bool attempted_ = false;
  uint64_t lastAttemptMs_ = 0;
  LineSettings settings_;
  bool haveSettings_ = false;
  bool dtr_ = false, rts_ = false;
  bool haveModemControl_ = false;
  bool modemIoctls_ = true;
  std::vector<uint8_t> pending_;
  bool writeBlocked_ = false;  // the last flush left bytes the descriptor would not take
  uint64_t lostOutput_ = 0;    // bytes the program wrote that did not fit behind pending_
  termios savedTermios_{};     // the device's settings before the program opened it
  LowLatency lowLatency_;      // asked for at open, given back at close
  std::string problem_;
};

}  // namespace

namespace {

bool UserInGroup(gid_t group) {
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The owner, group and mode of the device at path (the link's target); false when they cannot
// be looked up.
bool LookUpAccess(const std::string& path, DeviceAccess* access) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  const passwd* user = getpwuid(st.st_uid);
  const group* grp = getgrgid(st.st_gid);
  access->owner = user ? user->pw_name : std::to_string(st.st_uid);
  access->group = grp ? grp->gr_name : std::to_string(st.st_gid);
  access->mode = st.st_mode & 07777;
  access->userInGroup = UserInGroup(st.st_gid);
  return true;
}

// What to do about permission denied: join the serial group when that would let the user in,
// else who owns the device and its mode.
std::string PermissionRemedy(const DeviceAccess& a) {
  const bool serialGroup = a.group == "dialout" || a.group == "uucp";
  const bool groupMayUse = (a.mode & 0060) == 0060;
  if (serialGroup && groupMayUse && !a.userInGroup) {
    return "; the user must be in the " + a.group + " group (sudo usermod -aG " + a.group +
           " $USER, then log in again)";
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", a.mode);
  return "; it belongs to " + a.owner + ":" + a.group + " with mode " + mode;
}

}  // namespace

std::string SerialOpenProblemText(const std::string& path, int error, const DeviceAccess* access) {
  // A name that is no path and no file here is more likely a misspelt port name ("SIM") than a
  // device in the working directory.
  if (error == ENOENT && path.find('/') == std::string::npos) {
    return path +
           " is neither a device nor a port name (sim, tcp:HOST:PORT, rfc2217:HOST:PORT, none)";
  }
  std::string text = "cannot open " + path + ": " + ErrorText(error);
  switch (error) {
    case EACCES:
    case EPERM: {
      DeviceAccess found;
      if (!access && LookUpAccess(path, &found)) access = &found;
      if (access) text += PermissionRemedy(*access);
      break;
    }
    case EBUSY:
      text += "; another program holds the port";
      break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      text += "; is the adapter plugged in?";
      break;
    default:
      break;
  }
  return text;
}

std::unique_ptr<SerialBackend> MakeTtySerialBackend(const std::string& path) {
  return std::make_unique<TtySerialBackend>(path);
}

}  // namespace pc
