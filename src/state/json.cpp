#include "state/json.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/utf.h"

namespace gt {

namespace {

const char* kindName(JsonKind k) {
  switch (k) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "booleano";
    case JsonKind::Integer:
    case JsonKind::Unsigned:
    case JsonKind::Float: return "número";
    case JsonKind::String: return "texto";
    case JsonKind::Array: return "lista";
    case JsonKind::Object: return "objeto";
  }
  return "?";
}

// Collects the members of a top-level object in document order; a member's
// list keeps its string items, and deeper arrays and objects are only
// counted, never built.
class MemberCollector {
 public:
  using json = nlohmann::json;
  explicit MemberCollector(JsonDocument& doc) : doc_(doc) {}

  bool null() { return scalar(JsonValue{}); }
  bool boolean(bool v) {
    JsonValue j;
    j.kind = JsonKind::Bool;
    j.boolean = v;
    return scalar(j);
  }
  bool number_integer(json::number_integer_t v) {
    JsonValue j;
    j.kind = JsonKind::Integer;
    j.integer = v;
    j.number = static_cast<double>(v);
    return scalar(j);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonValue j;
    j.kind = JsonKind::Unsigned;
    j.unsignedInteger = v;
    j.number = static_cast<double>(v);
    return scalar(j);
  }
  bool number_float(json::number_float_t v, const json::string_t&) {
    JsonValue j;
    j.kind = JsonKind::Float;
    j.number = v;
    return scalar(j);
  }
  bool string(json::string_t& v) {
    JsonValue j;
    j.kind = JsonKind::String;
    j.text = std::move(v);
    return scalar(j);
  }
  bool binary(json::binary_t&) { return scalar(JsonValue{}); }
  bool start_object(std::size_t) { return open(JsonKind::Object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonKind::Array); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    if (depth_ == 1) pendingName_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    error = Error(fmt::format("JSON inválido perto do byte {}", position));
    return false;
  }

  Error error;

 private:
  bool scalar(const JsonValue& v) {
    if (depth_ == 0) {
      if (v.kind != JsonKind::Null) return wrongTop(v.kind);
      doc_.isNull = true;
    } else if (depth_ == 1) {
      doc_.members.push_back(JsonMember{std::move(pendingName_), v});
    } else if (depth_ == 2) {
      item(v);
    }
    return true;
  }
  // An item of a member's list: kept when it is a string.
  void item(const JsonValue& v) {
    JsonValue& list = doc_.members.back().value;
    if (list.kind != JsonKind::Array) return;
    ++list.itemCount;
    if (v.kind == JsonKind::String) {
      list.items.push_back(v.text);
    } else {
      list.listOfStrings = false;
      list.otherItems.emplace_back(list.itemCount, v.kind);
    }
  }
  bool open(JsonKind kind) {
    if (depth_ == 0 && kind != JsonKind::Object) return wrongTop(kind);
    if (depth_ == 2) {
      JsonValue v;
      v.kind = kind;
      item(v);
    }
    if (depth_ == 1) {
      JsonValue v;
      v.kind = kind;
      doc_.members.push_back(JsonMember{std::move(pendingName_), v});
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool wrongTop(JsonKind kind) {
    error = Error(fmt::format("o documento é {}, não um objeto", kindName(kind)));
    return false;
  }

  JsonDocument& doc_;
  int depth_ = 0;
  std::string pendingName_;
};

char32_t foldRune(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c == 0x212A) return 'k';  // Kelvin sign
  if (c == 0x017F) return 's';  // long s
  return c;
}

Error wrongKind(const JsonMember& m, const char* want) {
  return Error(fmt::format("valor de \"{}\" é {}, esperado {}", toValidUtf8(m.name), kindName(m.value.kind), want));
}

}  // namespace

Error parseJsonObject(const std::string& bytes, JsonDocument& out) {
  out = JsonDocument{};
  MemberCollector collector(out);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(toValidUtf8(bytes), &collector, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return Error(std::string("JSON inválido: ") + e.what());
  }
  if (!ok) {
    if (!collector.error) return Error("JSON inválido");
    return collector.error;
  }
  return {};
}

bool jsonNameMatches(const std::string& name, const std::string& key) {
  if (name == key) return true;
  size_t i = 0, j = 0;
  while (i < name.size() && j < key.size()) {
    char32_t a = foldRune(decodeUtf8(name, i));
    char32_t b = foldRune(decodeUtf8(key, j));
    if (a != b) return false;
  }
  return i == name.size() && j == key.size();
}

int jsonFieldFor(const std::string& name, const std::vector<std::string>& keys) {
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] == name) return static_cast<int>(k);
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    if (jsonNameMatches(name, keys[k])) return static_cast<int>(k);
  }
  return -1;
}

Error jsonReadString(const JsonMember& m, std::string& target) {
  if (m.value.kind == JsonKind::Null) return {};
  if (m.value.kind != JsonKind::String) return wrongKind(m, "texto");
  target = m.value.text;
  return {};
}

Error jsonReadBool(const JsonMember& m, bool& target) {
  if (m.value.kind == JsonKind::Null) return {};
  if (m.value.kind != JsonKind::Bool) return wrongKind(m, "true ou false");
  target = m.value.boolean;
  return {};
}

Error jsonReadInt64(const JsonMember& m, int64_t& target) {
  switch (m.value.kind) {
    case JsonKind::Null: return {};
    case JsonKind::Integer: target = m.value.integer; return {};
    case JsonKind::Unsigned:
      if (m.value.unsignedInteger > static_cast<uint64_t>(INT64_MAX)) {
        return Error(fmt::format("valor de \"{}\" fora do intervalo de um inteiro de 64 bits", toValidUtf8(m.name)));
      }
      target = static_cast<int64_t>(m.value.unsignedInteger);
      return {};
    case JsonKind::Float:
      return Error(fmt::format("valor de \"{}\" não é um número inteiro", toValidUtf8(m.name)));
    default: return wrongKind(m, "número inteiro");
  }
}

Error jsonReadFloat64(const JsonMember& m, double& target) {
  switch (m.value.kind) {
    case JsonKind::Null: return {};
    case JsonKind::Integer:
    case JsonKind::Unsigned:
    case JsonKind::Float:
      if (!std::isfinite(m.value.number)) {
        return Error(fmt::format("valor de \"{}\" fora do intervalo de um número de 64 bits", toValidUtf8(m.name)));
      }
      target = m.value.number;
      return {};
    default: return wrongKind(m, "número");
  }
}

Error jsonReadStringList(const JsonMember& m, std::vector<std::string>& target) {
  if (m.value.kind == JsonKind::Null) return {};
  if (m.value.kind != JsonKind::Array || !m.value.listOfStrings) return wrongKind(m, "lista de textos");
  target.clear();
  for (const std::string& item : m.value.items) target.push_back(toValidUtf8(item));
  return {};
}

Error jsonReadTextList(const JsonMember& m, std::vector<std::string>& target, std::vector<std::string>& skipped) {
  switch (m.value.kind) {
    case JsonKind::Null: return {};
    case JsonKind::String: target = {toValidUtf8(m.value.text)}; return {};
    case JsonKind::Array: break;
    default: return wrongKind(m, "lista de textos");
  }
  target.clear();
  for (const std::string& item : m.value.items) target.push_back(toValidUtf8(item));
  for (const auto& other : m.value.otherItems) {
    skipped.push_back(fmt::format("o item {} de \"{}\" não é um texto entre aspas", other.first, toValidUtf8(m.name)));
  }
  return {};
}

std::string jsonString(const std::string& in) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < in.size();) {
    const size_t start = i;
    const char32_t c = decodeUtf8(in, i);
    if (c == 0xFFFD && i - start == 1) {
      out += "\\ufffd";
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0x2028 || c == 0x2029) {
      out += c == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(in, start, i - start);
    }
  }
  return out + "\"";
}

std::string jsonFloat(double v) {
  char buf[64];
  const double a = std::fabs(v);
  const bool scientific = a != 0 && (a < 1e-6 || a >= 1e21);
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, res.ptr);
  if (scientific) {
    // 1e-07 is written 1e-7, as the shortest form.
    const size_t e = s.find('e');
    if (e != std::string::npos && e + 3 < s.size() + 1 && s.size() - e == 4 && s[e + 2] == '0') s.erase(e + 2, 1);
  }
  return s;
}

std::string jsonStringList(const std::vector<std::string>& items) {
  if (items.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += jsonString(items[i]);
  }
  return out + "\n  ]";
}

std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{\n";
  for (size_t i = 0; i < members.size(); ++i) {
    out += "  " + jsonString(members[i].first) + ": " + members[i].second;
    if (i + 1 < members.size()) out += ",";
    out += "\n";
  }
  return out + "}";
}

}  // namespace gt
