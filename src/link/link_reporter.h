// How the link tells its user what went wrong. The link draws nothing: it returns its results and
// reports each failure, and what the line is like, through the reporter its caller installs in
// the link's session (LinkSession::reporter).
// The full-screen program installs the notice window (with the alert tone and a 3 s wait); a
// program without a screen installs a StreamLinkReporter, one line on standard error each. With
// no reporter installed nothing is told.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

class LinkReporter {
 public:
  virtual ~LinkReporter() = default;
  // A transfer is about to start.
  virtual void TransferStarting() {}
  // A transfer (or the opening of the link's port) failed. text: the failure in the program's
  // words ("TIME OUT ERROR", "SERIAL PORT ERROR" …); port: the link's port, 0 (COM1) or 1
  // (COM2), whose pc::SerialPortProblem tells why it is silent when the host knows.
  virtual void Failed(const char* text, int port) = 0;
  // How the line behaves, told once after the link is opened ("COM1: the adapter echoes what it
  // sends (2-wire RS-485); echo is skipped", a telnet server); no failure. The link has written
  // it to its trace.
  virtual void Note(const std::string& text) = 0;
  // The link is closed.
  virtual void Closed() {}
};

// One line per report on a stream, for programs without a screen: "PROGRAM: TIME OUT ERROR",
// followed by " (PROBLEM)" when the port's problem is known ("kvtctl: TIME OUT ERROR (COM1:
// cannot open /dev/ttyUSB0: No such file or directory; …)"), and "PROGRAM: NOTE". No tone, no
// wait. With a context (what the link talks to, "node 1 on /dev/ttyUSB0") a failure reads
// "PROGRAM: TIME OUT ERROR (CONTEXT)", followed by ": PROBLEM" when the problem is known.
class StreamLinkReporter : public LinkReporter {
 public:
  explicit StreamLinkReporter(std::string program, std::FILE* stream = stderr,
                              std::string context = {})
      : program_(std::move(program)), stream_(stream), context_(std::move(context)) {}
  void Failed(const char* text, int port) override;
  void Note(const std::string& text) override;
  // What the link talks to from now on (a scan asks one node after another).
  void SetContext(std::string context) { context_ = std::move(context); }

 private:
  std::string program_;
  std::FILE* stream_;
  std::string context_;
};
