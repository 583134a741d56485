#include "ctl/report_lines.h"

#include "ctl/field_text.h"

std::string ReportLines::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += FieldTextUtf8(line) + '\n';
  return text;
}
