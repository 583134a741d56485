#include "ctl/serve/probe_worker.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

#include "ctl/command_line.h"
#include "ctl/session.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "model/one_line_text.h"
#include "pc/serial_ports.h"

namespace {

constexpr const char* kFailureNames[] = {"",     "timeout", "crc",      "response",
                                         "refused", "port", "deadline", "worker"};

ProbeFailure FailureOfResult(LinkResult result) {
  switch (result) {
    case LINK_OK:
      return ProbeFailure::NONE;
    case LINK_TIMEOUT:
      return ProbeFailure::TIMEOUT;
    case LINK_CRC_ERROR:
      return ProbeFailure::CRC;
    case LINK_RESPONSE_ERROR:
      return ProbeFailure::RESPONSE;
    case LINK_EXCEPTION:
      return ProbeFailure::REFUSED;
    default:
      return ProbeFailure::PORT;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One line from in, without its line feed; false at the end.
bool ReadLine(int in, std::string* line) {
  line->clear();
  for (;;) {
    char c = 0;
    const ssize_t n = read(in, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

// What the session wrote on standard error while the read ran: its last line, without the
// program's name.
std::string LastLine(std::FILE* file) {
  std::fflush(stderr);
  std::rewind(file);
  std::string text, line;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file)) {
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) text = line;
  }
  if (text.rfind("kvtctl: ", 0) == 0) text.erase(0, 8);
  return text;
}

// The read: a session opened on the port, the blocks of `metrics`, the session closed.
ProbeAnswer Probe(const ProbeRequest& request) {
  CtlOptions options;
  options.port = request.port;
  options.node = request.node;
  options.timeoutMs = request.timeoutMs;
  options.attempts = request.attempts;
  options.pauseMs = request.pauseMs;
  ProbeAnswer answer;
  std::FILE* lines = std::tmpfile();
  const int savedErr = dup(STDERR_FILENO);
  if (lines) dup2(fileno(lines), STDERR_FILENO);
  if (OpenSession(options) != 0) {
    answer.failure = ProbeFailure::PORT;
  } else {
    const LinkResult result = RunSteps(GetSetupSteps().first(3));
    answer.failure = FailureOfResult(result);
    if (result != LINK_OK && !pc::SerialPortProblem(0).empty()) answer.failure = ProbeFailure::PORT;
    answer.status = DeviceImage.status;
    answer.system = DeviceImage.system;
    std::memcpy(answer.zones, DeviceImage.zones, sizeof answer.zones);
  }
  CloseSession();
  if (lines) {
    if (answer.failure != ProbeFailure::NONE) answer.detail = LastLine(lines);
    std::fclose(lines);
  }
  if (savedErr >= 0) {
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
  }
  if (answer.failure != ProbeFailure::NONE && answer.detail.empty()) {
    answer.detail = ProbeFailureName(answer.failure);
  }
  return answer;
}

}  // namespace

const char* ProbeFailureName(ProbeFailure failure) {
  return kFailureNames[static_cast<int>(failure)];
}

std::string EncodeProbeRequest(const ProbeRequest& r) {
  return r.port + " " + std::to_string(r.node) + " " + std::to_string(r.timeoutMs) + " " +
         std::to_string(r.attempts) + " " + std::to_string(r.pauseMs) + "\n";
}

bool DecodeProbeRequest(const std::string& line, ProbeRequest* r) {
  std::istringstream in(line);
  std::string rest;
  return static_cast<bool>(in >> r->port >> r->node >> r->timeoutMs >> r->attempts >>
                           r->pauseMs) &&
         !(in >> rest);
}

size_t ProbeAnswerBlockBytes() {
  return sizeof(StatusBlock::bytes) + sizeof(SystemParams::bytes) + sizeof(ProbeAnswer::zones);
}

std::string EncodeProbeAnswer(const ProbeAnswer& a) {
  if (a.failure != ProbeFailure::NONE) {
    return std::string("FAIL ") + ProbeFailureName(a.failure) + " " + OneLineText(a.detail) + "\n";
  }
  std::string out = "OK\n";
  out.append(reinterpret_cast<const char*>(a.status.bytes), sizeof a.status.bytes);
  out.append(reinterpret_cast<const char*>(a.system.bytes), sizeof a.system.bytes);
  for (const ZoneParams& z : a.zones) {
    out.append(reinterpret_cast<const char*>(z.bytes), sizeof z.bytes);
  }
  return out;
}

bool DecodeProbeAnswer(const std::string& header, const std::string& blocks, ProbeAnswer* a) {
  *a = ProbeAnswer{};
  if (header == "OK") {
    if (blocks.size() != ProbeAnswerBlockBytes()) return false;
    const char* p = blocks.data();
    std::memcpy(a->status.bytes, p, sizeof a->status.bytes);
    p += sizeof a->status.bytes;
    std::memcpy(a->system.bytes, p, sizeof a->system.bytes);
    p += sizeof a->system.bytes;
    for (ZoneParams& z : a->zones) {
      std::memcpy(z.bytes, p, sizeof z.bytes);
      p += sizeof z.bytes;
    }
    return true;
  }
  if (header.rfind("FAIL ", 0) != 0) return false;
  const std::string rest = header.substr(5);
  const size_t blank = rest.find(' ');
  const std::string name = rest.substr(0, blank);
  for (int i = 1; i < static_cast<int>(std::size(kFailureNames)); ++i) {
    if (name != kFailureNames[i]) continue;
    a->failure = static_cast<ProbeFailure>(i);
    a->detail = blank == std::string::npos ? "" : rest.substr(blank + 1);
    return true;
  }
  return false;
}

int RunProbeWorker(int in, int out) {
  // The server ends its workers; the terminal's and the reload's signals are its own.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::string line;
  while (ReadLine(in, &line)) {
    ProbeRequest request;
    ProbeAnswer answer;
    if (!DecodeProbeRequest(line, &request)) {
      answer.failure = ProbeFailure::WORKER;
      answer.detail = "a request the worker cannot read";
    } else {
      answer = Probe(request);
    }
    if (!WriteAll(out, EncodeProbeAnswer(answer))) return 1;
  }
  return 0;
}
