#include "pc/serial_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <tuple>

#include "pc/clock.h"
#include "pc/host/serial_info.h"

namespace pc {
namespace {

std::string gScanRoot;  // empty: the default

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// The kind (0 ttyUSB, 1 ttyACM, 2 ttyS) and number of a device name; false for another name.
bool DeviceKind(const std::string& name, int* kind, long* number) {
  static const char* const kPrefixes[] = {"ttyUSB", "ttyACM", "ttyS"};
  for (int k = 0; k < 3; ++k) {
    const std::string prefix = kPrefixes[k];
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(),
                                          [](unsigned char c) { return std::isdigit(c); })) {
      return false;
    }
    *kind = k;
    *number = std::stol(digits);
    return true;
  }
  return false;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool BuiltInPortHasUart(const std::string& path) {
  // The driver's UART type is also in sysfs, which anybody may read: a port this user may not
  // open is known all the same.
  if (const size_t dev = path.rfind("/dev/"); dev != std::string::npos) {
    const std::string type =
        path.substr(0, dev) + "/sys/class/tty/" + path.substr(dev + 5) + "/type";
    if (std::FILE* file = std::fopen(type.c_str(), "re")) {
      int number = -1;
      const bool read = std::fscanf(file, "%d", &number) == 1;
      std::fclose(file);
      if (read) return number != PORT_UNKNOWN;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  const bool known = SerialInfo().get(fd, &info) == 0 && info.type != PORT_UNKNOWN;
  close(fd);
  return known;
}

std::vector<FoundSerialPort> FindSerialPorts(const std::string& root, const UartProbe& probe) {
  const std::string base = root == "/" ? std::string() : root;
  std::vector<FoundSerialPort> found;
  // The by-id names stay with the adapter; the by-path names with the socket it is plugged
  // into, which tells two adapters apart whose by-id names are equal or missing.
  for (const std::string dir : {"/dev/serial/by-id", "/dev/serial/by-path"}) {
    std::vector<std::string> names = Entries(base + dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string link = base + dir + "/" + name;
      char target[PATH_MAX];
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      struct stat st {};
      if (n <= 0 || stat(link.c_str(), &st) != 0) continue;  // no link, or one that leads nowhere
      found.push_back({dir + "/" + name, BaseName(std::string(target, static_cast<size_t>(n)))});
    }
  }
  struct Device {
    int kind;
    long number;
    std::string name;
  };
  std::vector<Device> devices;
  for (const std::string& name : Entries(base + "/dev")) {
    Device d{0, 0, name};
    if (!DeviceKind(name, &d.kind, &d.number)) continue;
    if (d.kind == 2 && !probe(base + "/dev/" + name)) continue;
    const bool named = std::any_of(found.begin(), found.end(),
                                   [&](const FoundSerialPort& f) { return f.device == name; });
    if (!named) devices.push_back(d);
  }
  std::sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
    return std::tie(a.kind, a.number) < std::tie(b.kind, b.number);
  });
  for (const Device& d : devices) found.push_back({"/dev/" + d.name, d.name});
  return found;
}

std::string WithFoundPorts(const std::string& gist, const std::vector<FoundSerialPort>& found,
                           const std::string& unusable, size_t room) {
  const std::string unusableDevice = BaseName(unusable);
  std::string text = gist + "; found ";
  int named = 0;
  std::vector<std::string> namedDevices;  // a device is named once, by its first name
  for (const FoundSerialPort& f : found) {
    if (named == 2) break;
    if (f.path == unusable || f.device == unusableDevice) continue;
    if (std::find(namedDevices.begin(), namedDevices.end(), f.device) != namedDevices.end()) {
      continue;
    }
    const std::string plain = "/dev/" + f.device;
    const std::string full = f.path == plain ? plain : f.path + " (" + f.device + ")";
    const std::string separator = named > 0 ? ", " : "";
    for (const std::string& entry : {full, plain}) {
      if (text.size() + separator.size() + entry.size() <= room) {
        text += separator + entry;
        ++named;
        namedDevices.push_back(f.device);
        break;
      }
    }
  }
  if (named > 0) return text;
  const bool any = std::any_of(found.begin(), found.end(), [&](const FoundSerialPort& f) {
    return f.path != unusable && f.device != unusableDevice;
  });
  return any ? gist : gist + "; no serial adapter found; is it plugged in?";
}

void SetSerialScanRoot(const std::string& root) { gScanRoot = root; }

std::vector<FoundSerialPort> FindHostSerialPorts() {
  if (gScanRoot.empty() && OnVirtualClock()) return {};
  return FindSerialPorts(gScanRoot.empty() ? "/" : gScanRoot);
}

}  // namespace pc
