// The session log's lines of the commands that talk to the monitor: the command's name (the
// menu's), and its outcome in the link's words ("OK", "TIME OUT ERROR" …), for the node the link
// addresses.
#pragma once

#include <string>

#include "link/link_result.h"

// "OK" for LINK_OK, else the failure as the link reports it.
std::string LinkOutcomeText(LinkResult result);
// One line on kvt's link: the node it addresses now and the outcome.
void LogLinkOperation(const std::string& operation, LinkResult result);
