// The setup: the overview, setup files from and to the monitor, a file decoded, differences.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "ctl/setup_diff.h"
#include "ctl/setup_file_io.h"
#include "ctl/setup_report.h"
#include "link/block_transfers.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "model/one_line_text.h"

namespace {

// Whether the answer to a question is yes: "y" or "yes" in any case.
bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
    answer.pop_back();
  }
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

enum class Consent { SEND, DECLINED, REFUSED };

// send's consent: --yes, or yes to the question when standard input is a terminal; refused
// without --yes otherwise.
Consent AskSendConsent(const CtlOptions& options, const std::string& file, int fileNode) {
  if (options.yes) return Consent::SEND;
  if (isatty(STDIN_FILENO) != 1) {
    std::fprintf(stderr,
                 "kvtctl: send: standard input is no terminal to ask on; --yes sends without "
                 "asking\n");
    return Consent::REFUSED;
  }
  if (fileNode != options.node) {
    std::fprintf(stderr,
                 "%s holds node address %d; it is sent with node address %d, so that the "
                 "monitor keeps its address.\n",
                 OneLineText(file).c_str(), fileNode, options.node);
  }
  std::fprintf(stderr, "Send %s to node %d on %s? [y/N] ", OneLineText(file).c_str(), options.node,
               OneLineText(options.port).c_str());
  std::fflush(stderr);
  char line[256];
  const bool answered = std::fgets(line, sizeof line, stdin) != nullptr;
  if (!answered) std::fputs("\n", stderr);
  if (answered && IsYes(line)) return Consent::SEND;
  std::fprintf(stderr, "kvtctl: nothing sent\n");
  return Consent::DECLINED;
}

// The differences on standard output: EXIT_DIFFERENCES when there are any.
int ReportDifferences(const std::vector<FieldDifference>& differences, bool json) {
  if (int code = PrintOutput(json ? DifferencesJson(differences) : DifferencesText(differences))) {
    return code;
  }
  return differences.empty() ? EXIT_DONE : EXIT_DIFFERENCES;
}

}  // namespace

int RunStatus(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // Status, system and zones, as Get Setup begins.
  if (RunSteps(GetSetupSteps().first(3)) != LINK_OK) return EXIT_LINK;
  return PrintOutput(options.json ? OverviewJson(DeviceImage, false) : OverviewText(DeviceImage));
}

int RunShow(const CtlOptions& options) {
  DeviceBlocks image = InitialDeviceImage();
  if (int code = ReadSetupFile(options.operands[0], &image)) return code;
  if (options.json) return PrintOutput(OverviewJson(image, true));
  return PrintOutput(OverviewText(image) + "\n" + CalibrationText(image.cal));
}

int RunGet(const CtlOptions& options) {
  const std::string& path = options.operands[0];
  if (int code = CheckFileMayBeWritten(path, options.force)) return code;
  if (int code = OpenSession(options)) return code;
  if (RunSteps(SetupFileSteps()) != LINK_OK) return EXIT_LINK;
  return WriteSetupFile(path, DeviceImage, options.force);
}

int RunSend(const CtlOptions& options) {
  const std::string& path = options.operands[0];
  DeviceBlocks file = InitialDeviceImage();
  if (int code = ReadSetupFile(path, &file)) return code;
  switch (AskSendConsent(options, path, file.system.nodeAddress())) {
    case Consent::SEND:
      break;
    case Consent::DECLINED:
      return EXIT_DONE;  // as rm -i: the answer no is no failure
    case Consent::REFUSED:
      return EXIT_USAGE;
  }
  if (int code = OpenSession(options)) return code;
  // The file's blocks, addressed to the monitor of --node, which keeps its address.
  DeviceImage = file;
  DeviceImage.system.setNodeAddress(static_cast<uint8_t>(options.node));
  if (RunSteps(SendSetupSteps()) != LINK_OK) return EXIT_LINK;
  if (!options.verify) return EXIT_DONE;
  // The three blocks read back in the order they were written, compared with what was sent.
  const DeviceBlocks sent = DeviceImage;
  constexpr SetupStep kReadBack[] = {
      {"", ReadSystemParams, OP_READ_SYSTEM_PARAMS, 0},
      {"", ReadCalTable, OP_READ_CAL_TABLE, 0},
      {"", ReadZones, OP_READ_ZONES, 0},
  };
  if (RunSteps(kReadBack) != LINK_OK) return EXIT_LINK;
  return ReportDifferences(SetupDifferences(sent, DeviceImage, DiffScope::Setup), false);
}

int RunDiff(const CtlOptions& options) {
  const DiffScope scope = options.all ? DiffScope::All : DiffScope::Setup;
  DeviceBlocks a = InitialDeviceImage();
  if (int code = ReadSetupFile(options.operands[0], &a)) return code;
  if (options.operands.size() > 1) {
    DeviceBlocks b = InitialDeviceImage();
    if (int code = ReadSetupFile(options.operands[1], &b)) return code;
    return ReportDifferences(SetupDifferences(a, b, scope), options.json);
  }
  if (int code = OpenSession(options)) return code;
  // The monitor's blocks in Get Setup's order: system, zones and calibration, or all six blocks
  // of a setup file.
  const std::span<const SetupStep> steps =
      options.all ? SetupFileSteps() : GetSetupSteps().subspan(1, 3);
  if (RunSteps(steps) != LINK_OK) return EXIT_LINK;
  return ReportDifferences(SetupDifferences(a, DeviceImage, scope), options.json);
}
