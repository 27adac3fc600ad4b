// Reading and writing the program's small JSON state files.
//
// Reading follows the classic decoding rules: the document is one value; an
// object is taken member by member in document order (so a later duplicate
// wins); bytes that are not valid UTF-8 inside strings are taken as U+FFFD.
// Matching member names to fields, kinds and ranges is left to the caller
// through the helpers below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace gt {

enum class JsonKind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

struct JsonValue {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsignedInteger = 0;
  double number = 0;  // every number, as a 64-bit float
  std::string text;   // a string's decoded text
  // A list's items when every one is a string; listOfStrings false when any
  // item is of another kind.
  std::vector<std::string> items;
  bool listOfStrings = true;
  // Each item of another kind: its place in the list (from 1) and its kind.
  std::vector<std::pair<size_t, JsonKind>> otherItems;
  size_t itemCount = 0;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

struct JsonDocument {
  bool isNull = false;  // the whole document is null
  std::vector<JsonMember> members;
};

// Parses a document that must be an object or null.
Error parseJsonObject(const std::string& bytes, JsonDocument& out);

// True when name equals key, or equals it without regard to letter case by
// the classic folding rules (the Kelvin sign folds to k, the long s to s).
bool jsonNameMatches(const std::string& name, const std::string& key);

// Resolves which members set which field: for each member the index of the
// key it matches (exact match first, else case-insensitive), or -1.
int jsonFieldFor(const std::string& name, const std::vector<std::string>& keys);

// Typed reads with the classic rules. Each returns an error for a value of
// the wrong kind; null leaves the target as it was.
Error jsonReadString(const JsonMember& m, std::string& target);
Error jsonReadBool(const JsonMember& m, bool& target);
Error jsonReadInt64(const JsonMember& m, int64_t& target);
Error jsonReadFloat64(const JsonMember& m, double& target);
// A list of strings; any other kind of item is an error.
Error jsonReadStringList(const JsonMember& m, std::vector<std::string>& target);
// A list the person wrote by hand, where one wrong item must not cost the
// others: the string items, and for each item of another kind a line that
// says which it is, in Portuguese, in skipped. A single string is a list of
// one. Any other kind of value is an error.
Error jsonReadTextList(const JsonMember& m, std::vector<std::string>& target, std::vector<std::string>& skipped);

// Writing: a string literal escaped as the state files want it, the shortest
// float form, and an object with two-space indentation and no final newline.
std::string jsonString(const std::string& s);
std::string jsonFloat(double v);
// A list of strings as the value of a member of jsonObject: "[]" when empty,
// else one item a line, indented under the member.
std::string jsonStringList(const std::vector<std::string>& items);
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace gt
