#include "ctl/commands.h"

namespace {

const CommandDescription kCommands[] = {
    {"status", "status", "the overview: system, status and the configured zones",
     "Reads the status, system and zone blocks and prints the overview: the system\n"
     "frame's labels and values, the status values and the table of the configured\n"
     "zones.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON, MonitorUse::ALWAYS, RunStatus},
    {"get", "get FILE.cfg [--force]", "the setup of the monitor into a setup file",
     "Reads the six blocks a setup file holds (status, system, zones, calibration,\n"
     "fault log, sensor data, in Get Setup's order) and writes the 1870-byte setup\n"
     "file, byte for byte what Save Setup writes after Get Setup. The file is written\n"
     "whole or not at all; an existing file is replaced only with --force.\n",
     1, 1, FirstOperand::ANY, TAKES_FORCE, MonitorUse::ALWAYS, RunGet},
    {"send", "send FILE.cfg [--yes] [--verify]", "a setup file into the monitor",
     "Writes the system parameters, the calibration table and the zones of the setup\n"
     "file to the monitor, in Send Setup's order. Asks \"Send FILE.cfg to node N on\n"
     "PORT? [y/N]\" when standard input is a terminal; otherwise nothing is sent\n"
     "without --yes. The system block goes out with the node address N of --node, so\n"
     "that the monitor keeps its address (the question says so when the file holds\n"
     "another). --verify reads the three blocks back and lists every field that\n"
     "differs (exit 1 when any does).\n",
     1, 1, FirstOperand::ANY, TAKES_YES | TAKES_VERIFY, MonitorUse::ALWAYS, RunSend},
    {"show", "show FILE.cfg", "a setup file decoded, with no monitor",
     "Prints the setup file as status prints the monitor, and the calibration table.\n", 1, 1,
     FirstOperand::ANY, TAKES_JSON, MonitorUse::NEVER, RunShow},
    {"diff", "diff A.cfg [B.cfg] [--all]", "the fields two setups differ in",
     "Lists the fields in which the setups differ, with their names; reserved bytes\n"
     "by their offsets. With one file, against the monitor's system, zones and\n"
     "calibration read now. --all compares every block of a setup file (fault log,\n"
     "sensor data and status too; the monitor's six blocks are read for it). Exit 0\n"
     "when they are equal, 1 when not.\n",
     1, 2, FirstOperand::ANY, TAKES_JSON | TAKES_ALL, MonitorUse::WITH_ONE_OPERAND, RunDiff},
    {"trend", "trend ZONE [FILE.txt] [--chart] [--svg FILE.svg] [--force]",
     "a zone's trend log: its lines, a trend file, a chart",
     "Reads the trend log of ZONE (1-16) and prints its 100 lines, newest first, or\n"
     "writes them as the 2700-byte trend file FILE.txt that Get Trend data saves.\n"
     "--chart prints the chart as text, as wide as the terminal (else $COLUMNS, else\n"
     "80); --svg writes it as an SVG picture, --svg - on standard output (the zone's\n"
     "alarm levels are read for the chart). An existing file is replaced only with\n"
     "--force.\n",
     1, 2, FirstOperand::ZONE, TAKES_JSON | TAKES_CHART | TAKES_SVG | TAKES_FORCE,
     MonitorUse::ALWAYS, RunTrend},
    {"logs", "logs", "the fault log and the alarm log",
     "Reads the fault log and the alarm log and lists them as their views do.\n", 0, 0,
     FirstOperand::ANY, TAKES_JSON, MonitorUse::ALWAYS, RunLogs},
    {"sensors", "sensors", "the sensor readings",
     "Reads the sensor data and prints the readings in their formats.\n", 0, 0, FirstOperand::ANY,
     TAKES_JSON, MonitorUse::ALWAYS, RunSensors},
    {"hold", "hold ZONE", "the monitor holds on ZONE",
     "Zone Hold: reads the status and writes it back with the mode HOLDING and ZONE\n"
     "(1-16) as the active zone.\n",
     1, 1, FirstOperand::ZONE, 0, MonitorUse::ALWAYS, RunHold},
    {"release", "release", "the hold released",
     "Release Hold: reads the status and writes it back with the mode SCANNING.\n", 0, 0,
     FirstOperand::ANY, 0, MonitorUse::ALWAYS, RunRelease},
    {"service", "service on|off", "service mode entered or released",
     "Enter Service Mode (on: the status read and written back with the mode SERVICE,\n"
     "state IDLE) or Release Service Mode (off: mode SCANNING, state PURGING).\n",
     1, 1, FirstOperand::ON_OFF, 0, MonitorUse::ALWAYS, RunService},
    {"clock", "clock", "the monitor's clock set to this computer's",
     "Set KVT clock: writes this computer's local date and time to the monitor.\n", 0, 0,
     FirstOperand::ANY, 0, MonitorUse::ALWAYS, RunClock},
    {"ack", "ack ZONE", "the alarm of ZONE acknowledged",
     "Ack Alarm: reads the zones and, when ZONE (1-16) is in alarm, writes its record\n"
     "with the alarm cleared, then reads the status. A zone that is not in alarm is\n"
     "told, and nothing is sent.\n",
     1, 1, FirstOperand::ZONE, 0, MonitorUse::ALWAYS, RunAck},
    {"scan", "scan [--nodes A-B]", "the nodes that answer on the line",
     "Asks each node from A to B (default 1-247) for its status block, with a short\n"
     "time-out and no retry unless --timeout and --attempts say otherwise (default\n"
     "200 ms, 1 attempt). An answer from another node is never taken; once one has\n"
     "come late, the line is let fall quiet after each silent node. Then reads the\n"
     "system block of each that answered; prints node, location, revision and zone\n"
     "count, or the error of a node whose system block could not be read. Exit 0\n"
     "when all that answered were read, 3 when none answered or a system block\n"
     "could not be read.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON | TAKES_NODES, MonitorUse::ALWAYS, RunScan},
    {"ports", "ports", "the serial ports of this computer",
     "Lists every /dev/serial/by-id name with the device it points to, then ttyUSB*,\n"
     "ttyACM* and the ttyS* that have a UART, each with whether this user can open it\n"
     "and why not.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON, MonitorUse::NEVER, RunPorts},
    {"metrics", "metrics", "status, system and zones for Prometheus",
     "Reads the status and the zones and prints them in the Prometheus text\n"
     "exposition format, for node_exporter's textfile collector.\n",
     0, 0, FirstOperand::ANY, 0, MonitorUse::ALWAYS, RunMetrics},
    {"serve", "serve --sites FILE [--listen ADDR:PORT] [--web-config FILE]",
     "every monitor of a sites file for Prometheus",
     "Serves the monitors of the sites file over HTTP, an exporter of the multi-\n"
     "target kind: /probe?target=SITE reads the site (status, system and zones, as\n"
     "metrics does) within the scrape's time-out and answers in the Prometheus text\n"
     "format, kvt_up 0 when the read failed; /metrics: the exporter's own; /: the\n"
     "sites and their last probes; /-/healthy. One read at a time on each line, in\n"
     "the order the probes come; lines in parallel. The sites file has a line per\n"
     "monitor: NAME PORT [NODE] [pause=MS] [timeout=MS] [attempts=N] [LABEL=VALUE\n"
     "...]; SIGHUP reads it again. --listen: default 127.0.0.1:10459. --web-config:\n"
     "TLS and basic-auth users with bcrypt hashes (tls_server_config: cert_file,\n"
     "key_file; basic_auth_users: USER: HASH). Nothing it serves writes to a\n"
     "monitor. Each site's settings are its own: --port, --node, --pause, --timeout\n"
     "and --attempts are not used. Runs until SIGTERM or SIGINT (exit 0).\n",
     0, 0, FirstOperand::ANY, TAKES_SERVE, MonitorUse::NEVER, RunServe},
    {"report",
     "report -o REPORT.html [--as-found A.cfg] [--as-left B.cfg] [OPTIONS]",
     "the visit's service report as one HTML page",
     "Writes the record of a visit as one HTML page that needs no other file (its\n"
     "style, with print styles for A4, and the trend charts inside it; no script):\n"
     "site, node, serial number, firmware, date and time, technician and --note; the\n"
     "setup (system, every configured zone, calibration) as left, each field that\n"
     "differs from the --as-found setup file marked before -> after, and the list of\n"
     "those changes; the readings; the trend charts; the fault and alarm logs. The\n"
     "setup as left is read from the monitor (the six blocks of a setup file, the\n"
     "alarm log and each configured zone's trend log) unless --as-left names a setup\n"
     "file. An existing file is replaced only with --force.\n"
     "  --technician NAME   who did the work\n"
     "  --note TEXT         a note under the facts (its line breaks kept)\n"
     "  --csv FILE.csv      the changes as CSV too (- on standard output)\n"
     "  --session-log FILE  the lines of kvt's session log from the visit's start on:\n"
     "                      the as-found file's modification time, else the start of\n"
     "                      the day (UTC)\n",
     0, 0, FirstOperand::ANY, TAKES_REPORT | TAKES_CSV | TAKES_FORCE, MonitorUse::WITHOUT_AS_LEFT,
     RunReport},
    {"audit", "audit --template TEMPLATE.toml FILE.cfg... [--csv FILE.csv]",
     "setup files checked against a company template",
     "Checks each setup file against the rules of the template (TOML): per field of\n"
     "the system block, of each configured zone (all, by zone number or by gas) and\n"
     "of the calibration table, a value to equal, a range, a list to be one of, or\n"
     "ignore. Prints one line per violation: file, field, value and rule. --csv\n"
     "writes them as CSV (--csv - on standard output, in place of the lines). Exit 0\n"
     "when every file keeps every rule, 1 when one does not, 4 when the template or a\n"
     "file cannot be read (a template's error names its line).\n",
     1, 1000000, FirstOperand::ANY, TAKES_JSON | TAKES_CSV | TAKES_TEMPLATE, MonitorUse::NEVER,
     RunAudit},
    {"watch", "watch [--every SECONDS] [--count N] [--csv FILE | --jsonl FILE]",
     "status and zones logged every period",
     "Reads the status and the zones every SECONDS (1-86400, default 10) and appends\n"
     "one row per configured zone: time (UTC), port, node, site, zone, location, gas,\n"
     "ppm, alarmState, flow, mode, state, faultWord, error. A read that fails is one\n"
     "row with the error, and watching goes on (the port may go and come back); a\n"
     "period that a slow read ran into is a row with the error \"MISSED\". Periods\n"
     "keep to the clock from the first, at a whole second. --csv FILE writes CSV\n"
     "(the header at the top of each new file), --jsonl FILE a JSON object a line;\n"
     "FILE may hold strftime fields of the UTC time (log/%F.csv: a file a day) and\n"
     "- is standard output, which takes CSV without either. Each period's rows are\n"
     "written whole; the file is synced at least once a minute. --count N ends after\n"
     "N periods; SIGINT or SIGTERM end it after the current period (exit 0). Each\n"
     "read waits --timeout (default half the period, at most 2000) once (--attempts\n"
     "1) and the zones follow the status at once unless --pause is given. While\n"
     "standard error is a terminal and the rows go to a file, a line there shows the\n"
     "last read.\n",
     0, 0, FirstOperand::ANY, TAKES_WATCH | TAKES_CSV, MonitorUse::ALWAYS, RunWatch},
};

}  // namespace

std::span<const CommandDescription> Commands() { return kCommands; }

const CommandDescription* FindCommand(const std::string& name) {
  for (const CommandDescription& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool NeedsMonitor(const CommandDescription& command, const CtlOptions& options) {
  switch (command.monitor) {
    case MonitorUse::NEVER:
      return false;
    case MonitorUse::ALWAYS:
      return true;
    case MonitorUse::WITH_ONE_OPERAND:
      return options.operands.size() == 1;
    case MonitorUse::WITHOUT_AS_LEFT:
      return options.asLeftPath.empty();
  }
  return true;
}
