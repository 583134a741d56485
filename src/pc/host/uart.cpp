#include "pc/host/uart.h"

#include <poll.h>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/pic.h"

namespace pc {
namespace {

// Arrived bytes that the program has not read beyond which new bytes are dropped (and LSR
// reports an overrun): a peer that floods the line cannot take the host's memory.
constexpr size_t kMaxQueuedBytes = 65536;
// Bytes taken from the backend at one safe point, at most.
constexpr size_t kReadChunk = 4096;

}  // namespace

LineSettings LineSettingsOf(uint16_t divisor, uint8_t lineControl) {
  LineSettings s;
  s.baud = UART_BASE_BAUD / (divisor == 0 ? 65536u : divisor);
  if (s.baud == 0) s.baud = 1;
  s.dataBits = 5 + (lineControl & 0x03);
  s.stopBits = (lineControl & 0x04) ? 2 : 1;
  if (!(lineControl & 0x08)) {
    s.parity = 'N';
  } else if (lineControl & 0x20) {
    s.parity = (lineControl & 0x10) ? 'S' : 'M';  // stick parity: even select gives space
  } else {
    s.parity = (lineControl & 0x10) ? 'E' : 'O';
  }
  return s;
}

Uart::Uart(std::string name, uint16_t base, int irq, std::unique_ptr<SerialBackend> backend,
           ProblemHook problemHook)
    : name_(std::move(name)), problemHook_(std::move(problemHook)), base_(base), irq_(irq) {
  ReplaceBackend(std::move(backend));
  ClaimPorts(base_, static_cast<uint16_t>(base_ + 7), this);
  AddSafePointClient(this);
}

Uart::~Uart() {
  RemoveSafePointClient(this);
  ReleasePorts(this);
}

void Uart::ReplaceBackend(std::unique_ptr<SerialBackend> backend) {
  const bool programmed = haveConfigured_, modemControlled = haveModemControl_;
  backend_ = std::move(backend);
  haveConfigured_ = false;
  haveModemControl_ = false;
  backendProblem_.clear();
  problem_.clear();
  // A port the program has already programmed hands its line on to the new backend.
  if (programmed) ApplyLineSettings();
  if (modemControlled) ApplyModemControl();
  modemLines_ = backend_ ? static_cast<uint8_t>(backend_->ModemStatus() & 0xF0) : 0;
  modemDeltas_ = 0;
}

void Uart::RaiseIfPending() {
  if (!(mcr_ & MCR_OUT2)) return;
  if (((ier_ & IER_RECEIVE) && dataReady_) || ((ier_ & IER_TRANSMIT) && transmitInterrupt_)) {
    RaiseIrq(irq_);
  }
}

void Uart::LoadReceiveBuffer() {
  if (dataReady_ || queue_.empty()) return;
  rbr_ = queue_.front();
  queue_.pop_front();
  dataReady_ = true;
  if ((ier_ & IER_RECEIVE) && (mcr_ & MCR_OUT2)) RaiseIrq(irq_);
}

uint8_t Uart::LineStatus() const {
  uint8_t lsr = 0;
  if (dataReady_) lsr |= LSR_DATA_READY;
  if (overrun_) lsr |= LSR_OVERRUN;
  if (!backend_ || backend_->CanWrite()) lsr |= LSR_THR_EMPTY | LSR_TX_EMPTY;
  return lsr;
}

uint8_t Uart::ReadModemStatus() {
  const uint8_t lines = backend_ ? static_cast<uint8_t>(backend_->ModemStatus() & 0xF0) : 0;
  const uint8_t changed = lines ^ modemLines_;
  if (changed & MODEM_CTS) modemDeltas_ |= 0x01;
  if (changed & MODEM_DSR) modemDeltas_ |= 0x02;
  if ((changed & MODEM_RI) && !(lines & MODEM_RI)) modemDeltas_ |= 0x04;  // trailing edge
  if (changed & MODEM_DCD) modemDeltas_ |= 0x08;
  modemLines_ = lines;
  return static_cast<uint8_t>(lines | modemDeltas_);
}

uint8_t Uart::ModemStatus() { return ReadModemStatus(); }

uint8_t Uart::In(uint16_t port) {
  const bool dlab = lcr_ & LCR_DLAB;
  switch (port - base_) {
    case UART_DATA: {
      if (dlab) return divisorLow_;
      const uint8_t value = rbr_;
      if (dataReady_) {
        dataReady_ = false;
        LoadReceiveBuffer();
      }
      return value;
    }
    case UART_IER:
      return dlab ? divisorHigh_ : ier_;
    case UART_IIR:
      if ((ier_ & IER_LINE) && overrun_) return 0x06;
      if ((ier_ & IER_RECEIVE) && dataReady_) return 0x04;
      if ((ier_ & IER_TRANSMIT) && transmitInterrupt_) {
        transmitInterrupt_ = false;  // reading IIR acknowledges the THR-empty interrupt
        return 0x02;
      }
      if ((ier_ & IER_MODEM) && modemDeltas_) return 0x00;
      return 0x01;
    case UART_LCR:
      return lcr_;
    case UART_MCR:
      return mcr_;
    case UART_LSR: {
      // A status poll is a safe point, except inside a handler or with interrupts off.
      if (InterruptsEnabled()) SafePoint();
      const uint8_t lsr = LineStatus();
      overrun_ = false;
      return lsr;
    }
    case UART_MSR: {
      const uint8_t msr = ReadModemStatus();
      modemDeltas_ = 0;
      return msr;
    }
    default:
      return scratch_;
  }
}

void Uart::Out(uint16_t port, uint8_t value) {
  const bool dlab = lcr_ & LCR_DLAB;
  switch (port - base_) {
    case UART_DATA:
      if (dlab) {
        divisorLow_ = value;
        return;
      }
      if (backend_) backend_->Write(&value, 1, NowMs());
      if (ier_ & IER_TRANSMIT) {
        transmitInterrupt_ = true;
        RaiseIfPending();
      }
      return;
    case UART_IER: {
      if (dlab) {
        divisorHigh_ = value;
        return;
      }
      const uint8_t enabled = static_cast<uint8_t>(value & 0x0F & ~ier_);
      ier_ = value & 0x0F;
      // Enabling an interrupt whose condition already holds raises the line at once.
      if (enabled & IER_TRANSMIT) transmitInterrupt_ = true;
      if (enabled & (IER_RECEIVE | IER_TRANSMIT)) RaiseIfPending();
      return;
    }
    case UART_IIR:
      return;  // the FIFO control register of later UARTs: a 16450 has none
    case UART_LCR:
      lcr_ = value;
      if (!(value & LCR_DLAB)) ApplyLineSettings();
      return;
    case UART_MCR: {
      const bool out2Raised = (value & MCR_OUT2) && !(mcr_ & MCR_OUT2);
      mcr_ = value & 0x1F;
      ApplyModemControl();
      if (out2Raised) RaiseIfPending();
      return;
    }
    case UART_SCRATCH:
      scratch_ = value;
      return;
    default:
      return;  // LSR and MSR are read-only here
  }
}

void Uart::ApplyLineSettings() {
  if (!backend_) return;
  const LineSettings s =
      LineSettingsOf(static_cast<uint16_t>(divisorHigh_ << 8 | divisorLow_), lcr_);
  if (haveConfigured_ && s.baud == configured_.baud && s.dataBits == configured_.dataBits &&
      s.parity == configured_.parity && s.stopBits == configured_.stopBits) {
    return;
  }
  configured_ = s;
  haveConfigured_ = true;
  backend_->Configure(s);
}

void Uart::ApplyModemControl() {
  if (!backend_) return;
  const bool dtr = mcr_ & MCR_DTR, rts = mcr_ & MCR_RTS;
  if (haveModemControl_ && dtr == lastDtr_ && rts == lastRts_) return;
  haveModemControl_ = true;
  lastDtr_ = dtr;
  lastRts_ = rts;
  backend_->SetModemControl(dtr, rts);
}

void Uart::TakeProblem() {
  const std::string now = backend_ ? backend_->Problem() : std::string();
  if (now == backendProblem_) return;
  backendProblem_ = now;
  problem_ = now.empty() ? std::string() : name_ + ": " + now;
  // The device draws and writes nothing: whoever runs the machine tells the problem as it
  // likes.
  if (problemHook_) problemHook_(problem_);
}

std::vector<LineNote> Uart::TakeNotes() {
  if (!backend_) return {};
  std::vector<LineNote> notes = backend_->TakeNotes();
  for (LineNote& note : notes) note.text = name_ + ": " + note.text;
  return notes;
}

void Uart::Polled(short revents) { descriptorReady_ = revents != 0; }

bool Uart::Service(uint64_t nowMs) {
  if (!backend_) return false;
  bool arrived = false;
  uint8_t chunk[kReadChunk];
  // A backend on a host descriptor is read only when the safe points' poll reported something on
  // it (bytes, room for output, a hang-up): an idle line costs no read that finds nothing. One in
  // this process (the simulated monitor) is read every time.
  size_t n = 0;
  if (backend_->PollFd() < 0 || descriptorReady_) {
    n = backend_->Read(chunk, sizeof chunk, nowMs);
    // A full chunk may have left more behind.
    descriptorReady_ = n == sizeof chunk;
  }
  for (size_t i = 0; i < n; ++i) {
    if (queue_.size() < kMaxQueuedBytes) {
      queue_.push_back(chunk[i]);
    } else {
      overrun_ = true;
    }
  }
  arrived = n > 0;
  LoadReceiveBuffer();
  TakeProblem();
  return arrived;
}

bool Uart::OpenNow() {
  if (!backend_) return true;
  const bool open = backend_->OpenNow(NowMs());
  TakeProblem();
  return open;
}

void Uart::BeforeWait() {
  if (backend_) backend_->FlushOutput();
}

int Uart::PollFd() const { return backend_ ? backend_->PollFd() : -1; }

short Uart::PollEvents() const { return backend_ ? backend_->PollEvents() : POLLIN; }

int64_t Uart::MsUntilDue(uint64_t nowMs) const {
  return backend_ ? backend_->MsUntilDue(nowMs) : -1;
}

}  // namespace pc
