// The TCP backend's tests: COM1 connected to a server named as KVT_COM1 names it, its bytes
// written and read through the UART.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/host/uart.h"
#include "pc/ports.h"
#include "support/test_machine.h"

inline constexpr uint16_t kCom1 = 0x3F8;

class SerialTcpTest : public HeadlessTest {
 protected:
  static void UseServer(const std::string& portName) {
    StartHeadless({.com1 = portName});
    pc::CpuRegisters r;
    r.ax = 0xE3;
    pc::SoftwareInterrupt(0x14, r);  // programming the port connects
  }
  static std::vector<uint8_t> ReceiveThroughUart(size_t count) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
        got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
      }
    }
    return got;
  }
};
