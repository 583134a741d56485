// Texts put into HTML and SVG: every character that markup gives a meaning escaped, and nothing
// that a browser or an XML reader would refuse or act on.
#pragma once

#include <string>
#include <string_view>

// text (UTF-8, or bytes that claim to be) as the content of an element or a quoted attribute:
// & < > " ' as references; a control character (C0, DEL, C1) as its visible picture (U+2400 +
// code, ␡ for DEL) or, for C1, U+FFFD; a byte that starts no valid UTF-8 character as U+FFFD.
// keepLineBreaks keeps '\n' as it is (for a text shown with its lines).
std::string MarkupEscaped(std::string_view text, bool keepLineBreaks = false);
