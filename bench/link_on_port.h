// The program on the host clock with COM1 on a port as KVT_COM1 names it (a tty, a serial
// server), opened as the link opens it; the machine stops with it.
#pragma once

#include <string>

#include "link/block_transfers.h"
#include "link/serial_driver.h"
#include "model/device_image.h"
#include "pc/machine.h"

namespace bench {

class LinkOnPort {
 public:
  explicit LinkOnPort(const std::string& port) {
    pc::MachineOptions options;
    options.headless = true;
    options.com1 = port;
    std::string error;
    ok_ = pc::StartMachine(options, &error);
    ResetDeviceImage();
    ok_ = ok_ && OpenLink(0) == SERIAL_OK;
  }
  ~LinkOnPort() {
    CloseLink();
    gSerialPorts[0] = SerialPortDefaults(0);
    pc::StopMachine();
  }
  LinkOnPort(const LinkOnPort&) = delete;
  LinkOnPort& operator=(const LinkOnPort&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace bench
