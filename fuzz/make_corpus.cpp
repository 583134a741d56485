// Writes the seed corpus of the fuzz targets: make_corpus DIR writes DIR/<target>/<seed>. The
// seeds are built with the harnesses' own encoders, so they follow the input layouts.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/harness/device_image_bytes.h"
#include "fuzz/harness/response_receiver.h"
#include "fuzz/harness/setup_file.h"
#include "fuzz/harness/sim_requests.h"
#include "fuzz/harness/status_overview.h"
#include "fuzz/harness/telnet_decoder.h"
#include "fuzz/harness/views.h"
#include "modbus/modbus_protocol.h"
#include "model/block_map.h"
#include "model/device_image.h"
#include "model/gas_table.h"
#include "model/setup_file_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

fs::path gRoot;
int gWritten = 0;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = gRoot / target;
  fs::create_directories(dir);
  std::ofstream file(dir / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ++gWritten;
}

Bytes WithCrc(Bytes frame) {
  fuzz::AppendCrc(frame);
  return frame;
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
  return b;
}

Bytes Cut(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(std::min(to, b.size())));
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The selector of a request in the fuzz inputs.
uint8_t OperationIndex(uint8_t function, uint16_t reg) {
  const auto& ops = fuzz::MapOperations();
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].function == function && ops[i].registerNumber == reg) {
      return static_cast<uint8_t>(i);
    }
  }
  return 0;
}

// The seeds of a request of every block operation: zone 0 and zone 15 of the per-zone ones.
bool SeededOperation(const fuzz::MapOperation& op) {
  return op.zone == 0 || op.zone == ZONE_COUNT - 1;
}

std::string OperationName(const fuzz::MapOperation& op) {
  return std::string(op.entry->name) + (op.zone ? "_zone" + std::to_string(op.zone) : "");
}

// The right answer to an operation: the read block, or the write's echo.
Bytes RightAnswer(const fuzz::MapOperation& op, uint8_t node, uint8_t function) {
  if (op.function == MODBUS_READ_BLOCK) {
    Bytes frame{node, function, static_cast<uint8_t>(op.length)};
    return WithCrc(Concat(frame, Pattern(op.length, 9)));
  }
  return WithCrc({node, function, static_cast<uint8_t>(op.registerNumber >> 8),
                  static_cast<uint8_t>(op.registerNumber), static_cast<uint8_t>(op.length >> 8),
                  static_cast<uint8_t>(op.length)});
}

void ReceiverSeeds() {
  const std::string target = "fuzz_response_receiver";
  using fuzz::ReceiverChunk;
  using fuzz::ReceiverInput;
  auto input = [](uint8_t op, uint8_t flags, std::vector<ReceiverChunk> chunks) {
    ReceiverInput in;
    in.operation = op;
    in.node = 1;
    in.flags = flags;
    in.chunks = std::move(chunks);
    return fuzz::EncodeReceiverInput(in);
  };
  const uint8_t silent = fuzz::RECEIVER_SILENT_LINE;
  const uint8_t retry = 1;

  // Every block operation (zone 0 and zone 15 of the per-zone ones) answered rightly, at once.
  const auto& ops = fuzz::MapOperations();
  for (size_t i = 0; i < ops.size(); ++i) {
    const fuzz::MapOperation& op = ops[i];
    if (!SeededOperation(op)) continue;
    const std::string name = OperationName(op);
    const uint8_t index = static_cast<uint8_t>(i);
    const Bytes good = RightAnswer(op, 1, op.function);
    Write(target, "ok_" + name, input(index, silent, {{false, 20, good}}));
    Write(
        target, "exception_" + name,
        input(i, silent, {{false, 20, WithCrc({1, static_cast<uint8_t>(op.function | 0x80), 2})}}));
  }

  const size_t status = OperationIndex(MODBUS_READ_BLOCK, REGISTER_STATUS);
  const size_t system = OperationIndex(MODBUS_READ_BLOCK, REGISTER_SYSTEM_PARAMS);
  const size_t trend = OperationIndex(MODBUS_READ_BLOCK, REGISTER_TREND_LOG + 3);
  const size_t writeZone = OperationIndex(MODBUS_WRITE_BLOCK, REGISTER_ZONE + 2);
  const Bytes goodStatus = RightAnswer(ops[status], 1, MODBUS_READ_BLOCK);
  const Bytes goodSystem = RightAnswer(ops[system], 1, MODBUS_READ_BLOCK);
  const Bytes goodTrend = RightAnswer(ops[trend], 1, MODBUS_READ_BLOCK);
  const Bytes goodWrite = RightAnswer(ops[writeZone], 1, MODBUS_WRITE_BLOCK);
  Bytes badCrc = goodSystem;
  badCrc[10] ^= 0x40;

  Write(target, "chunks_timed",
        input(system, silent,
              {{false, 5, Cut(goodSystem, 0, 10)},
               {false, 60, Cut(goodSystem, 10, 40)},
               {false, 3, Cut(goodSystem, 40, 100)}}));
  Write(target, "trend_in_chunks",
        input(trend, silent,
              {{false, 2, Cut(goodTrend, 0, 255)},
               {false, 2, Cut(goodTrend, 255, 510)},
               {false, 2, Cut(goodTrend, 510, 2000)}}));
  Write(target, "truncated_silent", input(system, silent, {{false, 10, Cut(goodSystem, 0, 30)}}));
  Write(target, "truncated_filler", input(system, 0, {{false, 10, Cut(goodSystem, 0, 30)}}));
  Write(target, "truncated_then_retry_ok",
        input(system, silent, {{false, 10, Cut(goodSystem, 0, 30)}, {retry, 10, goodSystem}}));
  Write(target, "bad_crc_then_ok",
        input(system, silent, {{false, 10, badCrc}, {retry, 10, goodSystem}}));
  Write(target, "bad_crc_twice", input(system, silent, {{false, 10, badCrc}, {retry, 10, badCrc}}));
  Write(target, "wrong_function_twice",
        input(system, silent,
              {{false, 10, RightAnswer(ops[system], 1, 4)},
               {retry, 10, RightAnswer(ops[system], 1, 4)}}));
  Write(target, "noise_before_answer",
        input(status, silent,
              {{false, 10, Concat({0xFF, 0x00, 0x55}, goodStatus)}, {retry, 10, goodStatus}}));
  Write(target, "extra_after_answer",
        input(status, silent, {{false, 10, Concat(goodStatus, {1, 2, 3, 4})}}));
  Write(target, "other_node",
        input(status, silent, {{false, 10, RightAnswer(ops[status], 7, MODBUS_READ_BLOCK)}}));
  Write(target, "gap_below_idle_limit",
        input(status, silent,
              {{false, 10, Cut(goodStatus, 0, 5)},
               {false, fuzz::RECEIVER_LONG_GAP_CODE + 9, Cut(goodStatus, 5, 99)}}));
  Write(target, "gap_at_idle_limit",
        input(status, silent,
              {{false, 10, Cut(goodStatus, 0, 5)},
               {false, fuzz::RECEIVER_LONG_GAP_CODE + 10, Cut(goodStatus, 5, 99)},
               {retry, 10, goodStatus}}));
  Write(target, "write_echo_ok", input(writeZone, silent, {{false, 10, goodWrite}}));
  Write(target, "write_echo_as_read",
        input(writeZone, silent, {{false, 10, RightAnswer(ops[writeZone], 1, MODBUS_READ_BLOCK)}}));
  Write(target, "burst_longer_than_the_buffer",
        input(trend, silent, {{false, 5, Concat(goodTrend, goodTrend)}}));
  Write(target, "nothing_silent", input(status, silent, {}));
  Write(target, "nothing_filler", input(status, 0, {}));
}

void SimSeeds() {
  const std::string target = "fuzz_sim_requests";
  using fuzz::SimInputWriter;
  const auto& ops = fuzz::MapOperations();
  for (size_t i = 0; i < ops.size(); ++i) {
    if (!SeededOperation(ops[i])) continue;
    const std::string name = OperationName(ops[i]);
    const uint8_t index = static_cast<uint8_t>(i);
    Write(target, "request_" + name,
          SimInputWriter(0, 1).Request(10, index, Pattern(ops[i].length, 3)).Result());
    Write(target, "paced_" + name,
          SimInputWriter(fuzz::SIM_FUZZ_PACING, 1).Request(10, index).Wait(200).Result());
  }
  const uint8_t readSystem = OperationIndex(MODBUS_READ_BLOCK, REGISTER_SYSTEM_PARAMS);
  const uint8_t writeSystem = OperationIndex(MODBUS_WRITE_BLOCK, REGISTER_SYSTEM_PARAMS);
  const uint8_t readStatus = OperationIndex(MODBUS_READ_BLOCK, REGISTER_STATUS);
  const uint8_t readZones = OperationIndex(MODBUS_READ_BLOCK, REGISTER_ZONES);
  const Bytes read = fuzz::SimRequest(1, ops[readSystem], {});
  Write(target, "unknown_register",
        SimInputWriter(0, 1).WithCrc(5, {1, 3, 0x00, 0x99, 0x00, 0x0A}).Result());
  Write(target, "wrong_length",
        SimInputWriter(0, 1).WithCrc(5, {1, 3, 0x00, 0x10, 0x00, 0x37}).Result());
  Write(target, "write_without_room",
        SimInputWriter(0, 1).WithCrc(5, {1, 16, 0x00, 0x11, 0x00, 0x0A, 0, 1, 2}).Result());
  Write(target, "truncated_then_silence",
        SimInputWriter(0, 1).Raw(5, Cut(read, 0, 5)).Wait(150).Request(5, readSystem).Result());
  Write(target, "garbage_before_frame",
        SimInputWriter(0, 1).Raw(5, Concat({0x01, 0x03, 0xFF, 0x10}, read)).Result());
  Write(target, "frame_in_pieces",
        SimInputWriter(0, 1)
            .Raw(1, Cut(read, 0, 3))
            .Raw(4, Cut(read, 3, 6), 1)
            .Raw(4, Cut(read, 6, 8), 2)
            .Result());
  Write(target, "two_frames_at_once",
        SimInputWriter(fuzz::SIM_FUZZ_PACING, 1)
            .Raw(5, Concat(read, read), 3)
            .Wait(5)
            .Wait(200)
            .Result());
  Write(target, "other_node", SimInputWriter(0, 1).RequestTo(2, 5, readSystem).Result());
  Write(target, "exceptions",
        SimInputWriter(fuzz::SIM_FUZZ_EXCEPTIONS, 1)
            .Request(5, readSystem)
            .Request(5, writeSystem, Pattern(54, 1))
            .Result());
  Write(target, "stop_after_two",
        SimInputWriter(fuzz::SIM_FUZZ_STOP_AFTER, 1, 2)
            .Request(5, readSystem)
            .Request(5, readSystem)
            .Request(5, readSystem)
            .Result());
  Write(target, "setup_then_reads",
        SimInputWriter(fuzz::SIM_FUZZ_FAST, 7)
            .Setup(0, Pattern(SETUP_FILE_SIZE, 0xA5))
            .Wait(250)
            .Request(5, readSystem)
            .Request(5, readStatus)
            .Result());
  Write(target, "long_run",
        SimInputWriter(fuzz::SIM_FUZZ_FAST, 1).Wait(255).Wait(255).Request(5, readZones).Result());
}

// The program's image at start-up: the built-in defaults, every zone on the start-up gas.
DeviceBlocks StartImage() {
  DeviceBlocks image = InitialDeviceImage();
  for (ZoneParams& zone : image.zones) zone.setRefrigerant(GAS_NH3);
  return image;
}

void OverviewSeeds() {
  const std::string target = "fuzz_status_overview";
  auto input = [](uint8_t flags, const Bytes& image) {
    Bytes in{flags};
    return Concat(in, image);
  };
  DeviceBlocks start = StartImage();
  const Bytes startBytes = fuzz::ImageBytes(start);
  const size_t imageSize = startBytes.size();
  Write(target, "start_image", input(0, startBytes));
  Write(target, "start_image_monochrome", input(fuzz::OVERVIEW_MONOCHROME, startBytes));
  Write(target, "start_image_bright", input(fuzz::OVERVIEW_BRIGHT_BACKGROUNDS, startBytes));
  Write(target, "all_zero", input(0, Bytes(imageSize, 0)));
  Write(target, "all_ff", input(0, Bytes(imageSize, 0xFF)));
  Write(target, "pattern", input(0, Pattern(imageSize, 0x41)));
  DeviceBlocks full = StartImage();
  full.system.setZoneCount(16);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    std::memset(full.zones[z].bytes, 'A' + z, TEXT_FIELD_SIZE);  // texts without their zero
  }
  Write(target, "sixteen_zones_long_texts", input(0, fuzz::ImageBytes(full)));
  full.system.setZoneCount(255);
  Write(target, "zone_count_255", input(0, fuzz::ImageBytes(full)));
  Write(target, "system_only", input(0, Cut(startBytes, 0, SYSTEM_PARAMS_SIZE)));
}

// The setup file of the start image.
Bytes StartSetupFile() {
  DeviceBlocks start = StartImage();
  Bytes file;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const uint8_t* block = fuzz::SetupBlockBytes(start, entry.block);
    file.insert(file.end(), block, block + entry.length);
  }
  return file;
}

// The loader's and kvtctl's reports share their seeds: setup files, whole, cut and too long.
void SetupFileSeeds(const std::string& target) {
  const Bytes file = StartSetupFile();
  Write(target, "start_image", file);
  Write(target, "empty", {});
  for (size_t cut :
       {size_t{30}, size_t{54}, size_t{100}, size_t{1302}, size_t{1777}, SETUP_FILE_SIZE - 1}) {
    Write(target, "cut_at_" + std::to_string(cut), Cut(file, 0, cut));
  }
  Write(target, "longer", Concat(file, Pattern(200, 7)));
  Write(target, "pattern", Pattern(SETUP_FILE_SIZE, 0x33));
}

// The visit's page and audit templates: a setup file, then a template and the user's texts.
void VisitRecordSeeds() {
  const std::string target = "fuzz_visit_records";
  const Bytes start = StartSetupFile();
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  const std::string rules =
      "[system]\nzoneHoldMinutes = { min = 10, max = 30 }\naudibleAlarm = \"ALARM\"\n"
      "rs485BaudIndex = [9600, 19200]\n[zones]\nlocation = { ignore = true }\n"
      "[gas.NH3]\nleakLevelPpm = { max = 25 }\n[zone.1]\nlogIntervalMinutes = 15\n"
      "[calibration]\ncalFactor = { min = 0.8, max = 1.2 }\n[calibration.\"NEW GAS1\"]\n"
      "userGasName = \"R448A\"\n";
  const std::string user =
      "Jane <b>&\"'\x1b\n2027-01-02T13:40:50Z\tnode 1\t<script>\tOK\n\xff\xc3";
  Write(target, "start_image", start);
  Write(target, "template", Concat(start, text(rules)));
  Write(target, "template_and_texts", Concat(Concat(start, text(rules)), Concat({0}, text(user))));
  Write(target, "malformed_template", Concat(start, text("[system]\nzoneHold = { min = 1\n")));
  Write(target, "pattern", Pattern(SETUP_FILE_SIZE + 300, 0x21));
}

void ViewSeeds() {
  const std::string target = "fuzz_views";
  const char* const names[fuzz::VIEW_COUNT] = {"fault_log", "alarm_log", "sensors", "trend_lines"};
  DeviceBlocks start = StartImage();
  const Bytes startBytes = fuzz::ImageBytes(start);
  const Bytes walk = {0, 1, 1, 5, 4, 6, 7, 2, 3, 10};  // Left, Right, Right, End, Home, …
  for (uint8_t view = 0; view < fuzz::VIEW_COUNT; ++view) {
    auto input = [&](uint8_t flags, const Bytes& keys, const Bytes& image) {
      Bytes in{static_cast<uint8_t>(view | flags), static_cast<uint8_t>(keys.size())};
      return Concat(Concat(in, keys), image);
    };
    const std::string name = names[view];
    Write(target, name + "_start_image", input(0, {}, startBytes));
    Write(target, name + "_walk_shadows", input(fuzz::VIEW_SHADOWS, walk, startBytes));
    Write(target, name + "_all_ff", input(0, walk, Bytes(startBytes.size(), 0xFF)));
    Write(target, name + "_pattern",
          input(fuzz::VIEW_SHADOWS, walk, Pattern(startBytes.size(), 0x5C)));
  }
}

// What ser2net and other device servers send: their opening, data with 0xFF doubled, the
// notifications and the settings' answers, a command cut at each read.
void TelnetSeeds() {
  const std::string target = "fuzz_telnet_decoder";
  const Bytes opening = {0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB,
                         0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x2C};
  const Bytes answers = {0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x4B, 0x00, 0xFF, 0xF0,
                         0xFF, 0xFA, 0x2C, 0x66, 0x08, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C,
                         0x67, 0x01, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x68, 0x01, 0xFF,
                         0xF0, 0xFF, 0xFA, 0x2C, 0x69, 0x01, 0xFF, 0xF0};
  const Bytes data = {0x01, 0x03, 0x0A, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x12, 0x0D, 0x00, 0xFF, 0xFA, 0x2C, 0x6A, 0x60, 0xFF, 0xF0,
                      0x34, 0xFF, 0xFA, 0x2C, 0x6B, 0xB0, 0xFF, 0xF0, 0x56};
  const Bytes refusals = {0xFF, 0xFB, 0x01, 0xFF, 0xFD, 0x18, 0xFF, 0xFE, 0x2C, 0xFF, 0xFC, 0x00,
                          0xFF, 0xF1, 0xFF, 0xF9, 0xFF, 0xFA, 0x2C, 0x6A, 0xFF, 0xFB, 0x03};
  Write(target, "ser2net_opening_whole", Concat({0}, opening));
  Write(target, "ser2net_opening_by_1", Concat({1}, opening));
  Write(target, "settings_answers_by_7", Concat({7}, answers));
  Write(target, "data_with_ff_and_notifications_by_2", Concat({2}, data));
  Write(target, "refusals_and_an_unended_subnegotiation_by_3", Concat({3}, refusals));
  Write(target, "all_ff_by_5", Concat({5}, Bytes(64, 0xFF)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  gRoot = argv[1];
  ReceiverSeeds();
  SimSeeds();
  OverviewSeeds();
  SetupFileSeeds("fuzz_setup_file");
  SetupFileSeeds("fuzz_setup_report");
  ViewSeeds();
  VisitRecordSeeds();
  TelnetSeeds();
  std::printf("%d seeds written under %s\n", gWritten, gRoot.c_str());
  return 0;
}
