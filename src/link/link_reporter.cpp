#include "link/link_reporter.h"

#include "model/one_line_text.h"
#include "pc/serial_ports.h"

void StreamLinkReporter::Failed(const char* text, int port) {
  // The problem and the context name paths and hosts as they were given: one line whatever
  // they hold.
  const std::string problem = OneLineText(pc::SerialPortProblem(port));
  const std::string context = OneLineText(context_);
  if (!context.empty()) {
    std::fprintf(stream_, "%s: %s (%s)%s%s\n", program_.c_str(), text, context.c_str(),
                 problem.empty() ? "" : ": ", problem.c_str());
  } else if (problem.empty()) {
    std::fprintf(stream_, "%s: %s\n", program_.c_str(), text);
  } else {
    std::fprintf(stream_, "%s: %s (%s)\n", program_.c_str(), text, problem.c_str());
  }
  std::fflush(stream_);
}

void StreamLinkReporter::Note(const std::string& text) {
  std::fprintf(stream_, "%s: %s\n", program_.c_str(), OneLineText(text).c_str());
  std::fflush(stream_);
}
