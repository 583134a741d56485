#include "ctl/report_lines.h"

#include "model/cell_text.h"
#include "pc/host/cp437.h"

std::string ReportLines::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += pc::Cp437GlyphsToUtf8(TrimmedRight(line)) + '\n';
  return text;
}
