// The response receiver under fuzzing: one block read or write through Transact on port 0 of a
// running headless machine, against a scripted line that delivers the input's bytes in timed
// chunks. The libFuzzer target and the regression test both run inputs through RunReceiverInput.
//
// Input layout:
//   byte 0   the operation: PickMapOperation
//   byte 1   the node address of the request
//   byte 2   line flags: RECEIVER_SILENT_LINE, or the line delivers filler bytes after each
//            attempt's chunks up to the response's length, so that most inputs do not wait out
//            the 10 s idle limit of the receiver
//   then     chunks, each [head][count][count bytes]. head bit 7: the chunk answers the second
//            request (the retry), else the first; head bits 0-6: the gap before the chunk, after
//            the request's last byte or the attempt's previous chunk (ChunkGapMs). count 0: the
//            rest of the input.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/map_operations.h"
#include "hooks/serial_scripted.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "pc/safe_point.h"

namespace fuzz {

inline constexpr uint8_t RECEIVER_SILENT_LINE = 0x01;
inline constexpr uint8_t RECEIVER_FILLER = 0x00;
inline constexpr uint8_t RECEIVER_RETRY_CHUNK = 0x80;
// Gap codes from this one on stand for gaps round the receiver's 10 s idle limit.
inline constexpr uint8_t RECEIVER_LONG_GAP_CODE = 100;
// The scripted gaps of one attempt add up to no more than this, so that no input runs for long.
inline constexpr uint64_t RECEIVER_MAX_SCRIPT_MS = 21000;

// Codes below RECEIVER_LONG_GAP_CODE are milliseconds; the others 9990 ms and up, across the
// idle limit.
constexpr uint64_t ChunkGapMs(uint8_t code) {
  code &= 0x7F;
  return code < RECEIVER_LONG_GAP_CODE
             ? code
             : static_cast<uint64_t>(LINK_IDLE_LIMIT_MS) - 10 + (code - RECEIVER_LONG_GAP_CODE);
}

struct ReceiverChunk {
  bool retry = false;
  uint8_t gapCode = 0;
  std::vector<uint8_t> bytes;
};

struct ReceiverInput {
  uint8_t operation = 0;  // PickMapOperation
  uint8_t node = 1;
  uint8_t flags = 0;
  std::vector<ReceiverChunk> chunks;
};

inline ReceiverInput DecodeReceiverInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  ReceiverInput input;
  input.operation = in.Byte();
  input.node = in.Byte();
  input.flags = in.Byte();
  while (!in.AtEnd()) {
    ReceiverChunk chunk;
    const uint8_t head = in.Byte();
    chunk.retry = (head & RECEIVER_RETRY_CHUNK) != 0;
    chunk.gapCode = head & 0x7F;
    const uint8_t count = in.Byte();
    chunk.bytes = count == 0 ? in.Rest() : in.Bytes(count);
    input.chunks.push_back(std::move(chunk));
  }
  return input;
}

// The input that DecodeReceiverInput reads back as input; a chunk longer than 255 bytes goes as
// pieces without gaps between them, unless it is the last; an empty chunk only as the last.
inline std::vector<uint8_t> EncodeReceiverInput(const ReceiverInput& input) {
  InputWriter out;
  out.Byte(input.operation);
  out.Byte(input.node);
  out.Byte(input.flags);
  for (size_t i = 0; i < input.chunks.size(); ++i) {
    const ReceiverChunk& chunk = input.chunks[i];
    const bool last = i + 1 == input.chunks.size();
    if (chunk.bytes.empty() && !last) continue;  // a count of 0 would take the rest
    const uint8_t retry = chunk.retry ? RECEIVER_RETRY_CHUNK : 0;
    uint8_t gap = chunk.gapCode & 0x7F;
    size_t at = 0;
    do {
      const size_t left = chunk.bytes.size() - at;
      const bool rest = last && (left > 255 || left == 0);
      const size_t n = rest ? left : std::min<size_t>(left, 255);
      out.Byte(retry | gap);
      out.Byte(rest ? 0 : static_cast<uint8_t>(n));
      out.Bytes(std::vector<uint8_t>(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
      at += n;
      gap = 0;
    } while (at < chunk.bytes.size());
  }
  return out.Result();
}

// Whether line holds a frame of frameSize bytes with the function code and a right CRC (any
// node, any byte count), carrying block after its first three bytes when block is not null.
inline bool LineCarriesResponse(const std::vector<uint8_t>& line, uint8_t functionCode,
                                size_t frameSize, const uint8_t* block) {
  for (size_t start = 0; start + frameSize <= line.size(); ++start) {
    const uint8_t* frame = line.data() + start;
    if (frame[1] != functionCode) continue;
    if (block && std::memcmp(frame + 3, block, frameSize - 5) != 0) continue;
    if (FrameCrcRight(frame, frameSize)) return true;
  }
  return false;
}

// Gaps up to this long never end an attempt (the idle limit less a margin for the safe points
// that sending the request takes).
inline constexpr uint64_t RECEIVER_SAFE_GAP_MS = LINK_IDLE_LIMIT_MS - 100;

// The response that the first attempt must take: the first responseSize bytes of its chunks when
// they are a right response (the function code, a right CRC), every gap before it is safe and no
// burst of bytes arriving at the same moment overflows the ring of ringSize bytes. Empty when the
// attempt may fail.
inline std::vector<uint8_t> SureResponse(const std::vector<pc::ScriptedSerialPeer::Chunk>& chunks,
                                         uint8_t function, size_t responseSize, size_t ringSize) {
  std::vector<uint8_t> bytes;
  uint64_t lastMs = 0;
  size_t burst = 0;
  for (const auto& chunk : chunks) {
    // Bytes that arrive together with the response's last byte still count for the ring.
    if (bytes.size() >= responseSize && chunk.delayMs != lastMs) break;
    if (chunk.delayMs - lastMs > RECEIVER_SAFE_GAP_MS) return {};
    burst = chunk.delayMs == lastMs ? burst + chunk.bytes.size() : chunk.bytes.size();
    if (burst > ringSize) return {};
    lastMs = chunk.delayMs;
    bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  if (bytes.size() < responseSize) return {};
  bytes.resize(responseSize);
  if (bytes[1] != function || !FrameCrcRight(bytes.data(), responseSize)) return {};
  return bytes;
}

inline constexpr size_t RECEIVER_CANARY_SIZE = 64;
inline constexpr uint8_t RECEIVER_CANARY = 0xA5;

inline uint8_t BlockPattern(size_t i) { return static_cast<uint8_t>(i * 7 + 1); }

// Runs one input; empty when all is well, else what went wrong; resultOut (when given) gets what
// Transact returned. The machine is running and port 0 is open as the link opens it.
inline std::string RunReceiverInput(const uint8_t* bytes, size_t size,
                                    LinkResult* resultOut = nullptr) {
  const ReceiverInput input = DecodeReceiverInput(bytes, size);
  const MapOperation& op = PickMapOperation(input.operation);

  // A fresh line; what the last one left in the UART reaches the ring at the next safe point,
  // and Transact's flush throws it away.
  pc::ScriptedSerialPeer* peer = pc::AttachScriptedSerialPeer(0);
  if (!peer) return "no port 0";
  pc::Delay(2);

  std::vector<uint8_t> buffer(RECEIVER_CANARY_SIZE * 2 + op.length, RECEIVER_CANARY);
  uint8_t* block = buffer.data() + RECEIVER_CANARY_SIZE;
  for (size_t i = 0; i < op.length; ++i) block[i] = BlockPattern(i);
  const std::vector<uint8_t> before = buffer;
  const std::vector<uint8_t> request = RequestFrame(input.node, op, block);

  std::vector<pc::ScriptedSerialPeer::Chunk> replies[2];
  std::vector<uint8_t> line;  // every byte the line delivers, in order
  uint64_t gapTotal[2] = {0, 0};
  for (const ReceiverChunk& chunk : input.chunks) {
    const int attempt = chunk.retry ? 1 : 0;
    gapTotal[attempt] =
        std::min(gapTotal[attempt] + ChunkGapMs(chunk.gapCode), RECEIVER_MAX_SCRIPT_MS);
    replies[attempt].push_back({gapTotal[attempt], chunk.bytes});
  }
  const size_t responseSize =
      static_cast<size_t>(op.function == MODBUS_READ_BLOCK ? ModbusReadResponseSize(op.length)
                                                           : MODBUS_WRITE_RESPONSE_SIZE);
  std::vector<uint8_t> sure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t scripted = 0;
    for (const auto& chunk : replies[attempt]) {
      line.insert(line.end(), chunk.bytes.begin(), chunk.bytes.end());
      scripted += chunk.bytes.size();
    }
    if (!(input.flags & RECEIVER_SILENT_LINE) && scripted < responseSize) {
      const std::vector<uint8_t> filler(responseSize - scripted, RECEIVER_FILLER);
      replies[attempt].push_back({gapTotal[attempt], filler});
      line.insert(line.end(), filler.begin(), filler.end());
    }
    if (attempt == 0) {
      sure = SureResponse(replies[0], op.function, responseSize,
                          static_cast<size_t>(gSerialPorts[0].bufferLast) + 1);
    }
    if (!replies[attempt].empty()) {
      peer->ReplyAfter(request.size() * (attempt + 1), std::move(replies[attempt]));
    }
  }

  LinkSession session;  // COM1, with kvt's rules
  const LinkResult result = Transact(session, input.node, op.function, op.registerNumber, block,
                                     static_cast<int>(op.length));
  if (resultOut) *resultOut = result;

  if (result != LINK_OK && result != LINK_TIMEOUT && result != LINK_CRC_ERROR &&
      result != LINK_RESPONSE_ERROR) {
    return "unexpected result " + std::to_string(result);
  }
  for (size_t i = 0; i < RECEIVER_CANARY_SIZE; ++i) {
    if (buffer[i] != RECEIVER_CANARY || buffer[buffer.size() - 1 - i] != RECEIVER_CANARY) {
      return "a byte round the caller's block was written";
    }
  }
  const bool blockUntouched = std::equal(buffer.begin(), buffer.end(), before.begin());
  if (op.function == MODBUS_WRITE_BLOCK && !blockUntouched) return "a write changed its block";
  if (op.function == MODBUS_READ_BLOCK && result != LINK_OK && !blockUntouched) {
    return "a failed read changed the block (result " + std::to_string(result) + ")";
  }
  if (!sure.empty()) {
    if (result != LINK_OK) {
      return "a right response came in time and the result is " + std::to_string(result);
    }
    if (op.function == MODBUS_READ_BLOCK &&
        !std::equal(block, block + op.length, sure.begin() + 3)) {
      return "the block is not the one the response carried";
    }
    if (peer->SentBytes().size() != request.size()) return "a retry after a right response";
  }
  if (result == LINK_OK) {
    const bool read = op.function == MODBUS_READ_BLOCK;
    if (!LineCarriesResponse(line, op.function, responseSize, read ? block : nullptr)) {
      return "success without a right response on the line";
    }
  }

  // One request, or two when the first attempt failed; each exactly as the link frames it.
  const std::vector<uint8_t> sent = peer->SentBytes();
  const size_t sends = sent.size() / request.size();
  if (sent.size() % request.size() != 0 || sends < 1 || sends > 2 ||
      (result != LINK_OK && sends != 2)) {
    return "sent " + std::to_string(sent.size()) + " bytes for a request of " +
           std::to_string(request.size());
  }
  for (size_t s = 0; s < sends; ++s) {
    if (!std::equal(request.begin(), request.end(), sent.begin() + s * request.size())) {
      return "a request went out wrong";
    }
  }
  return {};
}

}  // namespace fuzz
