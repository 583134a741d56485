#include "screens/session_records.h"

#include "files/session_log.h"
#include "link/block_transfers.h"

std::string LinkOutcomeText(LinkResult result) {
  return result == LINK_OK ? std::string("OK") : LinkFailureText(result);
}

void LogLinkOperation(const std::string& operation, LinkResult result) {
  LogSessionOperation(LinkNode(), operation, LinkOutcomeText(result));
}
