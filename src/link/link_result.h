// The result of a Modbus transaction with the monitor.
#pragma once

#include <cstdint>

using LinkResult = int16_t;

inline constexpr LinkResult LINK_OK = 1;               // response right; a read's block copied
inline constexpr LinkResult LINK_TIMEOUT = 0;          // the idle limit (10 s) without a byte
inline constexpr LinkResult LINK_CRC_ERROR = -1;       // full response, wrong CRC
inline constexpr LinkResult LINK_RESPONSE_ERROR = -2;  // CRC right, another function code
// A request the link does not make (a function code other than 3 and 16, a block longer than the
// frame buffers hold, no block, no such port): refused at once, nothing sent.
inline constexpr LinkResult LINK_FUNCTION_ERROR = -3;
// An exception response from the node asked (kvtctl's strict rules only): the monitor refused
// the request; the session's lastException gives its code.
inline constexpr LinkResult LINK_EXCEPTION = -4;
