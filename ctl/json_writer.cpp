#include "ctl/json_writer.h"

#include <cmath>
#include <cstdio>

#include "ctl/field_text.h"

void JsonWriter::NewLine() {
  if (oneLine_) return;
  *out_ += '\n';
  out_->append(static_cast<size_t>(2 * depth_), ' ');
}

// The separator and line break before a value; none after a key, whose value follows it.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ > 0) {
    if (!first_) *out_ += ',';
    NewLine();
  }
  first_ = false;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  *out_ += '{';
  ++depth_;
  first_ = true;
}

void JsonWriter::EndObject() {
  --depth_;
  if (!first_) NewLine();
  *out_ += '}';
  first_ = false;
}

void JsonWriter::BeginArray() {
  BeforeValue();
  *out_ += '[';
  ++depth_;
  first_ = true;
}

void JsonWriter::EndArray() {
  --depth_;
  if (!first_) NewLine();
  *out_ += ']';
  first_ = false;
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  WriteEscaped(name);
  *out_ += oneLine_ ? ":" : ": ";
  afterKey_ = true;
}

void JsonWriter::WriteEscaped(std::string_view text) {
  *out_ += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        *out_ += "\\\"";
        break;
      case '\\':
        *out_ += "\\\\";
        break;
      case '\n':
        *out_ += "\\n";
        break;
      case '\r':
        *out_ += "\\r";
        break;
      case '\t':
        *out_ += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          *out_ += hex;
        } else {
          *out_ += static_cast<char>(c);
        }
    }
  }
  *out_ += '"';
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteEscaped(text);
}

void JsonWriter::Float(float value) {
  if (!std::isfinite(value)) {
    Null();
    return;
  }
  BeforeValue();
  *out_ += ShortestFloatText(value);
}

void JsonWriter::Integer(int64_t value) {
  BeforeValue();
  *out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  *out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  *out_ += "null";
}

void JsonWriter::Finish() { *out_ += '\n'; }
