#include "link/link_reporter.h"

#include "pc/serial_ports.h"

namespace {

LinkReporter* gReporter = nullptr;

}  // namespace

void SetLinkReporter(LinkReporter* reporter) { gReporter = reporter; }

LinkReporter* CurrentLinkReporter() { return gReporter; }

void StreamLinkReporter::Failed(const char* text, int port) {
  const std::string problem = pc::SerialPortProblem(port);
  if (!context_.empty()) {
    std::fprintf(stream_, "%s: %s (%s)%s%s\n", program_.c_str(), text, context_.c_str(),
                 problem.empty() ? "" : ": ", problem.c_str());
  } else if (problem.empty()) {
    std::fprintf(stream_, "%s: %s\n", program_.c_str(), text);
  } else {
    std::fprintf(stream_, "%s: %s (%s)\n", program_.c_str(), text, problem.c_str());
  }
  std::fflush(stream_);
}

void StreamLinkReporter::Note(const std::string& text) {
  std::fprintf(stream_, "%s: %s\n", program_.c_str(), text.c_str());
  std::fflush(stream_);
}
