// A JSON document written as it is built, for kvtctl's --json output: objects and arrays
// indented by two blanks (or all on one line, for JSON Lines), texts escaped, numbers that JSON
// cannot hold (NaN, infinities) as null. The caller nests Begin/End in order; a key goes before
// each member of an object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class JsonWriter {
 public:
  enum class Layout { INDENTED, ONE_LINE };
  explicit JsonWriter(std::string* out, Layout layout = Layout::INDENTED)
      : out_(out), oneLine_(layout == Layout::ONE_LINE) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Key(std::string_view name);

  // text: UTF-8, written with the escapes JSON needs (quote, backslash, control characters).
  void String(std::string_view text);
  // A float the monitor sent, in the fewest digits that read back as the same float (0.016, not
  // 0.0160000008); NaN and infinities as null.
  void Float(float value);
  void Integer(int64_t value);
  void Bool(bool value);
  void Null();

  // Key and value in one call.
  void Member(std::string_view name, std::string_view text) { Key(name), String(text); }
  void Member(std::string_view name, const char* text) { Key(name), String(text); }
  void Member(std::string_view name, float value) { Key(name), Float(value); }
  void Member(std::string_view name, int64_t value) { Key(name), Integer(value); }
  void Member(std::string_view name, int value) { Key(name), Integer(value); }
  void Member(std::string_view name, unsigned value) { Key(name), Integer(value); }
  void Member(std::string_view name, bool value) { Key(name), Bool(value); }

  // The document is complete: every object and array closed. Adds the final newline.
  void Finish();

 private:
  void BeforeValue();
  void NewLine();
  void WriteEscaped(std::string_view text);

  std::string* out_;
  bool oneLine_;
  int depth_ = 0;
  bool first_ = true;      // no member or element yet in the open object or array
  bool afterKey_ = false;  // a key has been written, its value comes next
};
