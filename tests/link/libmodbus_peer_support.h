// Peers on a pseudo-terminal for the link's interoperability tests and benchmarks: a pty pair, a
// small block slave of the monitor's dialect (function 3 reads and function 16 writes whose
// quantity is the block length in bytes), optionally paced at the wire time of 19200 baud.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modbus/modbus_protocol.h"

namespace link_peer {

struct Pty {
  int master = -1;
  std::string slave;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) {
      close(master);
      master = -1;
    }
    if (master >= 0) slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
};

// Microseconds that n bytes take on the line at 19200 baud (start bit, 8 data bits, stop bit).
inline int64_t WireTimeUs(size_t n) { return static_cast<int64_t>(n) * 10 * 1000000 / 19200; }

// Serves the monitor's block dialect on fd (a pty master) in a thread of its own until it is
// destroyed. Reads answer from the block store, writes go into it; a frame with a wrong CRC is
// dropped. With pacing, each request is taken as arriving at wire speed and the response bytes
// are written at their wire times. With registers, a read's quantity counts 16-bit registers as
// plain Modbus does (two bytes each), so that a plain Modbus master reads the same responses.
class BlockSlave {
 public:
  BlockSlave(int fd, uint8_t node, bool paced, bool registers = false)
      : fd_(fd), node_(node), paced_(paced), registers_(registers) {
    thread_ = std::thread([this] { Run(); });
  }
  ~BlockSlave() {
    stop_ = true;
    thread_.join();
  }
  BlockSlave(const BlockSlave&) = delete;
  BlockSlave& operator=(const BlockSlave&) = delete;

  void SetBlock(uint16_t reg, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_[reg] = std::move(bytes);
  }
  std::vector<uint8_t> Block(uint16_t reg) {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_[reg];
  }
  int RequestsAnswered() const { return answered_; }
  int BadFrames() const { return badFrames_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Run() {
    std::vector<uint8_t> in;
    Clock::time_point firstByte{};
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) {
        if (!in.empty() && Clock::now() - firstByte > std::chrono::milliseconds(200)) {
          ++badFrames_;  // a partial frame followed by silence
          in.clear();
        }
        continue;
      }
      uint8_t buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      if (in.empty()) firstByte = Clock::now();
      in.insert(in.end(), buf, buf + n);
      while (TakeFrame(in, firstByte)) {
      }
    }
  }

  // Answers the request at the front of in when it is complete; false when more bytes are needed.
  bool TakeFrame(std::vector<uint8_t>& in, Clock::time_point firstByte) {
    if (in.size() < 8) return false;
    const uint8_t fc = in[1];
    const uint16_t reg = static_cast<uint16_t>(in[2] << 8 | in[3]);
    const size_t quantity = static_cast<size_t>(in[4] << 8 | in[5]);
    const size_t length = fc == 3 && registers_ ? 2 * quantity : quantity;
    size_t size = 8;
    if (fc == 16) size = 9 + length;
    if (fc != 3 && fc != 16) size = in.size();  // not this dialect: drop all
    if (in.size() < size) return false;
    std::vector<uint8_t> frame(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
    if (frame.size() < 8 || frame[0] != node_ || !CrcRight(frame)) {
      ++badFrames_;
      return true;
    }
    std::vector<uint8_t> out{node_, fc};
    if (fc == 3) {
      std::vector<uint8_t> block = Block(reg);
      block.resize(length);
      out.push_back(static_cast<uint8_t>(length));
      out.insert(out.end(), block.begin(), block.end());
    } else {
      SetBlock(reg, std::vector<uint8_t>(frame.begin() + 7, frame.end() - 2));
      out.insert(out.end(), frame.begin() + 2, frame.begin() + 6);
    }
    const uint16_t crc = ModbusCrc16(out.data(), static_cast<int>(out.size()));
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    Send(out, firstByte + std::chrono::microseconds(WireTimeUs(size)));
    ++answered_;
    return true;
  }

  static bool CrcRight(const std::vector<uint8_t>& f) {
    const uint16_t crc = ModbusCrc16(f.data(), static_cast<int>(f.size() - 2));
    return f[f.size() - 2] == static_cast<uint8_t>(crc) &&
           f[f.size() - 1] == static_cast<uint8_t>(crc >> 8);
  }

  void Send(const std::vector<uint8_t>& out, Clock::time_point requestEnd) {
    size_t sent = 0;
    while (sent < out.size() && !stop_) {
      size_t due = out.size();
      if (paced_) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - requestEnd)
                .count();
        due = 0;
        while (due < out.size() && WireTimeUs(due + 1) <= elapsed) ++due;
        if (due <= sent) {
          std::this_thread::sleep_until(requestEnd +
                                        std::chrono::microseconds(WireTimeUs(sent + 1)));
          continue;
        }
      }
      const ssize_t n = write(fd_, out.data() + sent, due - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
  }

  int fd_;
  uint8_t node_;
  bool paced_;
  bool registers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> badFrames_{0};
  std::mutex mutex_;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
  std::thread thread_;
};

}  // namespace link_peer
