#include "link/link_session.h"

#include <algorithm>

void LinkSession::SetLimits(const TransactionLimits& limits) {
  limits_.idleLimitMs = std::max(limits.idleLimitMs, 1);
  limits_.attempts = std::clamp(limits.attempts, 1, LINK_MAX_ATTEMPTS);
}
