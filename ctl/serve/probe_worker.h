// A probe's read in a worker process: kvtctl started again as "kvtctl --probe-worker", which
// takes one probe after another on standard input and answers each on standard output. Each
// probe opens a session of its own (the machine started, the port opened and connected anew,
// the status, system and zone blocks read as `metrics` reads them) and closes it, so that no
// state of a monitor's read reaches the next. The virtual PC is one per process: a read runs
// alone in its process, and reads of different lines run side by side in different workers.
#pragma once

#include <string>

#include "model/blocks.h"

// A probe as the server sends it: one line.
struct ProbeRequest {
  std::string port;
  int node = 1;
  int timeoutMs = 0;  // the link's gap and attempts for this read; 0: the defaults
  int attempts = 0;
  int pauseMs = 0;  // between the read's requests
};

// Why a probe failed, as the exporter counts it.
enum class ProbeFailure { NONE, TIMEOUT, CRC, RESPONSE, REFUSED, PORT, DEADLINE, WORKER };
const char* ProbeFailureName(ProbeFailure failure);  // "timeout", …, "" for NONE

// A read's outcome: the blocks, or why there are none and the line that tells it.
struct ProbeAnswer {
  ProbeFailure failure = ProbeFailure::NONE;
  std::string detail;  // kvtctl's failure line without "kvtctl: "
  StatusBlock status;
  SystemParams system;
  ZoneParams zones[ZONE_COUNT];
};

// The wire between the server and a worker: a request is one line; an answer is a line "OK"
// followed by the blocks' bytes, or "FAIL REASON DETAIL".
std::string EncodeProbeRequest(const ProbeRequest& request);
bool DecodeProbeRequest(const std::string& line, ProbeRequest* request);
std::string EncodeProbeAnswer(const ProbeAnswer& answer);
// The bytes that follow an "OK" line.
size_t ProbeAnswerBlockBytes();
// The answer of a header line and, for "OK", its block bytes.
bool DecodeProbeAnswer(const std::string& header, const std::string& blocks, ProbeAnswer* answer);

// The worker's loop: probes read from in, answers written to out, until in ends. The exit code.
int RunProbeWorker(int in, int out);
