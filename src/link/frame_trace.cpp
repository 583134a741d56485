#include "link/frame_trace.h"

#include <cerrno>
#include <cstring>

#include "model/block_map.h"
#include "pc/dos_files.h"

namespace {

std::FILE* gStream = nullptr;
bool gOwnStream = false;  // opened here, closed when the trace stops
std::string gName;        // the file as it was named, for the failure's text
std::string gFailure;     // why the trace stopped by itself; empty while it has not
FrameTraceFailureHandler gFailureHandler = nullptr;

// A line could not be written whole, or the stream not flushed or closed: the trace stops, and
// the failure is told once.
void TraceFailed(int error) {
  gFailure = "trace " + gName + ": " + std::strerror(error != 0 ? error : EIO) + "; tracing stopped";
  if (gOwnStream) std::fclose(gStream);
  gStream = nullptr;
  gOwnStream = false;
  if (gFailureHandler) gFailureHandler(gFailure);
}

const char* ResultText(LinkResult result) {
  switch (result) {
    case LINK_OK:
      return "OK";
    case LINK_TIMEOUT:
      return "TIME OUT";
    case LINK_CRC_ERROR:
      return "CRC ERROR";
    case LINK_RESPONSE_ERROR:
      return "RESPONSE ERROR";
    case LINK_EXCEPTION:
      return "EXCEPTION";
    default:
      return "FUNCTION ERROR";
  }
}

std::string Heading(const std::string& block, uint8_t function) {
  return block + (function == MODBUS_WRITE_BLOCK ? " write: " : " read: ");
}

}  // namespace

bool StartFrameTrace(const std::string& path, std::string* error) {
  StopFrameTrace();
  gFailure.clear();
  // As for every file the program writes: a link that another user planted in a sticky
  // directory must not lead the trace into a file of the planter's choosing.
  if (!pc::HostPathLinksMayBeFollowed(path)) {
    *error = "cannot open " + path + ": " + std::strerror(EACCES) +
             " (a link of another user in a directory anybody may write)";
    return false;
  }
  std::FILE* stream = std::fopen(path.c_str(), "ae");
  if (!stream) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  gStream = stream;
  gOwnStream = true;
  gName = path;
  return true;
}

void StartFrameTrace(std::FILE* stream) {
  StopFrameTrace();
  gFailure.clear();
  gStream = stream;
  gOwnStream = false;
  gName = "stream";
}

void StopFrameTrace() {
  if (gStream && gOwnStream) {
    // What the last flush left (nothing, as every line is flushed) shows here.
    errno = 0;
    if (std::fclose(gStream) != 0) {
      gStream = nullptr;
      gOwnStream = false;
      TraceFailed(errno);
      return;
    }
  }
  gStream = nullptr;
  gOwnStream = false;
}

const std::string& FrameTraceFailure() { return gFailure; }

void SetFrameTraceFailureHandler(FrameTraceFailureHandler handler) { gFailureHandler = handler; }

bool FrameTraceOn() { return gStream != nullptr; }

std::string TraceBlockName(uint8_t function, uint16_t registerNumber) {
  int zone = 0;
  const BlockMapEntry* entry = FindBlockOperation(function, registerNumber, &zone);
  if (!entry) {
    char text[24];
    std::snprintf(text, sizeof text, "register 0x%04X", registerNumber);
    return text;
  }
  std::string name = entry->name;
  for (const char* verb : {"Read", "Write"}) {
    if (name.rfind(verb, 0) == 0) {
      name.erase(0, std::strlen(verb));
      break;
    }
  }
  if (entry->registerCount > 1) {
    name += ' ';
    name += std::to_string(zone + 1);
  }
  return name;
}

std::string TraceTimeText(const pc::DateTime& at) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", at.year, at.month, at.day,
                at.hour, at.minute, at.second, at.millisecond);
  return text;
}

std::string TraceFrameText(TraceDirection direction, const std::string& block, const uint8_t* bytes,
                           int length) {
  const char* tag = direction == TraceDirection::TX     ? "TX"
                    : direction == TraceDirection::RX   ? "RX"
                    : direction == TraceDirection::SKIP ? "SKIP"
                                                        : "ECHO";
  std::string text = std::string(tag) + " " + block + ", " + std::to_string(length) +
                     (length == 1 ? " byte:" : " bytes:");
  text.reserve(text.size() + 3 * static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    text += hex;
  }
  return text;
}

std::string TraceTransactionText(const std::string& block, uint8_t function,
                                 const LinkResult* results, int attempts, uint64_t durationMs,
                                 bool echoSkipped) {
  std::string text = Heading(block, function);
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) text += ", retry, ";
    text += ResultText(results[i]);
  }
  text += ", " + std::to_string(durationMs) + " ms";
  if (echoSkipped) text += ", echo skipped";
  return text;
}

std::string TraceNotSentText(const std::string& block, uint8_t function,
                             const std::string& problem) {
  std::string text = Heading(block, function) + "TIME OUT, not sent: the port is not open";
  if (!problem.empty()) text += " (" + problem + ")";
  return text;
}

void TraceLine(const std::string& text) {
  if (!gStream) return;
  // A line that cannot be written (a full disk, often known only at the flush) stops the trace;
  // the link goes on.
  errno = 0;
  if (std::fprintf(gStream, "%s %s\n", TraceTimeText(pc::Now()).c_str(), text.c_str()) < 0 ||
      std::fflush(gStream) != 0) {
    TraceFailed(errno);
  }
}
