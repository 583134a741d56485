#include "app/link_notice.h"

#include <string>

#include "app/port_trouble.h"
#include "files/session_log.h"
#include "link/block_transfers.h"
#include "link/frame_trace.h"
#include "link/link_reporter.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/speaker.h"
#include "tui/screen/window.h"

namespace {

constexpr int kNoticeShowMs = 3000;

// The last note told on the line; empty before the first. Both reporters keep it up.
std::string gNote;

void TakeTroubleOffForTransfer() {
  // The trouble shown after the last transfer goes. The note on the line stays until a key, for
  // it tells how the line works rather than what is wrong with it.
  if (ShownPortTrouble() != gNote) TakePortTroubleOff();
}

// Every failed transfer goes into the session log, with why the port is silent when the host
// knows.
void LogLinkError(const char* text, const std::string& problem) {
  LogSessionOperation(LinkNode(), "Link error",
                      problem.empty() ? std::string(text) : std::string(text) + ": " + problem);
}

void ShowNote(const std::string& text) {
  gNote = text;
  ShowPortTrouble(text);
  KeepPortTroubleUntilKey();
}

class LinkNotice final : public LinkReporter {
 public:
  void TransferStarting() override { TakeTroubleOffForTransfer(); }

  void Failed(const char* text, int port) override {
    Window* window = OpenWindow(6, 25, 8, 51, FRAME_SINGLE, AlertColors.fg, AlertColors.bg,
                                AlertColors.fg, AlertColors.bg);
    if (window) {
      WindowGoto(window, 0, 0);
      WindowPrint(window, text, AlertColors.fg, AlertColors.bg);
    }
    // Why the port is silent, when the host knows: it stays after the notice, until the next
    // transfer or key.
    const std::string problem = pc::SerialPortProblem(port);
    LogLinkError(text, problem);
    if (window && !problem.empty()) ShowPortTrouble(problem);
    AlertTone();
    pc::Delay(kNoticeShowMs);
    CloseWindow(window);
    KeepPortTroubleUntilKey();
  }

  void Note(const std::string& text) override { ShowNote(text); }

  void Closed() override { TakePortTroubleOff(); }
};

class QuietReporter final : public LinkReporter {
 public:
  void TransferStarting() override { TakeTroubleOffForTransfer(); }

  // The live overview's reads: their loss and return go into the session log, not each failure.
  void Failed(const char*, int port) override {
    const std::string problem = pc::SerialPortProblem(port);
    if (problem.empty()) return;
    ShowPortTrouble(problem);
    KeepPortTroubleUntilKey();
  }

  void Note(const std::string& text) override { ShowNote(text); }

  void Closed() override { TakePortTroubleOff(); }
};

LinkNotice gLinkNotice;
QuietReporter gQuietReporter;

}  // namespace

void InstallLinkNotice() {
  KvtLink().reporter = &gLinkNotice;
  // A trace that stops by itself (a full disk) is told as a note on the line is: on the bottom
  // row until a key.
  KvtLink().trace.SetFailureHandler([](const std::string& failure) { ShowNote(failure); });
}

QuietLinkNotice::QuietLinkNotice() : previous_(KvtLink().reporter) {
  KvtLink().reporter = &gQuietReporter;
}

QuietLinkNotice::~QuietLinkNotice() { KvtLink().reporter = previous_; }
