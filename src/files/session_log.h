// kvt's session log: one line per operation that touches the monitor or a file, appended to a
// file of the user's state (the screen shows nothing of it), for the record of a service visit.
//
//   TIME<TAB>node N<TAB>OPERATION<TAB>RESULT
//   2027-01-02T13:40:50Z	node 1	Get Setup	OK
//   2027-01-02T13:41:07Z	node 1	Save Setup /home/tech/site.cfg	OK
//
// TIME is UTC to the second; N is the node address the link talks to. A line is UTF-8 and ends
// with a newline; a tab or control character inside a field is written as a blank.
//
// Where: KVT_SESSION_LOG names the file ("off": no log); otherwise
// $XDG_STATE_HOME/kvt/session.log, $XDG_STATE_HOME defaulting to ~/.local/state, the missing
// directories made private (0700). The file is made readable by its owner alone. A line that
// cannot be written is lost without a word on the screen; its reason goes to the failure hook
// (the frame trace), once until a line is written again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The log's path for the environment's values (null when unset): KVT_SESSION_LOG, XDG_STATE_HOME
// (taken only when absolute), HOME; empty for none ("off", or no home to put it in).
std::string SessionLogPath(const char* setting, const char* stateHome, const char* home);

// From now on lines go to the file the environment names (SessionLogPath). Until it is called,
// nothing is logged.
void StartSessionLog();
// No more lines.
void StopSessionLog();

// Where a line that could not be written is told.
using SessionLogFailureHook = void (*)(const std::string& reason);
void SetSessionLogFailureHook(SessionLogFailureHook hook);

// One line, the time now (pc::UtcMs).
void LogSessionOperation(int node, std::string_view operation, std::string_view result);

// The line's text, newline included.
std::string SessionLogLine(int64_t utcMs, int node, std::string_view operation,
                           std::string_view result);
