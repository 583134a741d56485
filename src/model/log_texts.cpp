#include "model/log_texts.h"

#include "model/cell_text.h"

std::vector<std::string> FaultTexts(uint8_t byte0, uint8_t byte1) {
  std::vector<std::string> texts;
  for (const FaultRow& row : FAULT_ROWS) {
    if (row.mask == 0 || ((row.byte == 0 ? byte0 : byte1) & row.mask) == 0) continue;
    texts.push_back(TrimmedLabel(row.label));
  }
  return texts;
}
