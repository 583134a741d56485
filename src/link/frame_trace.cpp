#include "link/frame_trace.h"

#include <cerrno>
#include <cstring>

#include "model/block_map.h"
#include "pc/dos_files.h"

namespace {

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

// A line could not be written whole, or the stream not flushed or closed: the trace stops, and
// the failure is told once.
void FrameTrace::Failed(int error) {
  failure_ =
      "trace " + name_ + ": " + std::strerror(error != 0 ? error : EIO) + "; tracing stopped";
  if (ownStream_) std::fclose(stream_);
  stream_ = nullptr;
  ownStream_ = false;
  if (failureHandler_) failureHandler_(failure_);
}

FrameTrace::~FrameTrace() {
  if (stream_ && ownStream_) std::fclose(stream_);
}

bool FrameTrace::Start(const std::string& path, std::string* error) {
  Stop();
  failure_.clear();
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
  stream_ = stream;
  ownStream_ = true;
  name_ = path;
  return true;
}

void FrameTrace::Start(std::FILE* stream) {
  Stop();
  failure_.clear();
  stream_ = stream;
  ownStream_ = false;
  name_ = "stream";
}

void FrameTrace::Stop() {
  if (stream_ && ownStream_) {
    // What the last flush left (nothing, as every line is flushed) shows here.
    errno = 0;
    if (std::fclose(stream_) != 0) {
      stream_ = nullptr;
      ownStream_ = false;
      Failed(errno);
      return;
    }
  }
  stream_ = nullptr;
  ownStream_ = false;
}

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

void FrameTrace::Line(const std::string& text) {
  if (!stream_) return;
  // A line that cannot be written (a full disk, often known only at the flush) stops the trace;
  // the link goes on.
  errno = 0;
  if (std::fprintf(stream_, "%s %s\n", TraceTimeText(pc::Now()).c_str(), text.c_str()) < 0 ||
      std::fflush(stream_) != 0) {
    Failed(errno);
  }
}
