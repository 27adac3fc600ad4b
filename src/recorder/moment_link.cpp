#include "recorder/moment_link.h"

#include <fmt/format.h>

#include "base/env.h"
#include "base/percent.h"
#include "base/recording_name.h"
#include "base/utf.h"

namespace gt {

namespace {

constexpr std::string_view kSecondKey = "?t=";

bool startsWithScheme(std::string_view link) {
  const std::string_view scheme = kMomentScheme;
  if (link.size() <= scheme.size() || link[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = link[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

// Why a decoded name is not one the program gives its recordings, or empty.
std::string notARecording(const std::string& name) {
  if (name.empty()) return "sem nome de gravação";
  if (!isValidUtf8(name)) return "nome que não é UTF-8";
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return "nome com caractere de controle";
    if (c == '/' || c == '\\') return "nome com pasta";
    if (c == ':') return "nome com dois-pontos";
  }
  // "<user> YYYY-MM-DD HH-MM-SS.mkv", with ".mkv" as the program writes it.
  const std::optional<RecordingName> parts = parseRecordingName(name);
  if (!parts || name.compare(name.size() - 4, 4, ".mkv") != 0) return "não é o nome de uma gravação";
  // The program names files after the user name it cleaned (sanitize):
  // nothing that cleaning would drop can be in one of its names.
  if (sanitize(parts->user) != parts->user) return "não é o nome de uma gravação";
  return "";
}

}  // namespace

std::string momentLink(std::string_view name, int64_t second) {
  return fmt::format("{}:{}{}{}", kMomentScheme, percentEncode(name), kSecondKey, second < 0 ? 0 : second);
}

MomentLink parseMomentLink(std::string_view link) {
  MomentLink out;
  if (link.size() > kMaxMomentLink) {
    out.error = fmt::format("link longo demais ({} bytes)", link.size());
    return out;
  }
  if (!startsWithScheme(link)) {
    out.error = "não é um link gravador-tavu:";
    return out;
  }
  const std::string_view rest = link.substr(std::string_view(kMomentScheme).size() + 1);
  const size_t query = rest.find('?');
  if (query == std::string_view::npos || rest.compare(query, kSecondKey.size(), kSecondKey) != 0) {
    out.error = "falta o segundo (?t=)";
    return out;
  }
  const std::string_view digits = rest.substr(query + kSecondKey.size());
  if (digits.empty() || digits.size() > kMaxSecondDigits ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    out.error = "segundo que não é um número inteiro de 0 a 9999999";
    return out;
  }
  std::optional<std::string> name = percentDecode(rest.substr(0, query));
  if (!name) {
    out.error = "nome com % malformado";
    return out;
  }
  if (std::string why = notARecording(*name); !why.empty()) {
    out.error = std::move(why);
    return out;
  }
  out.recording = std::move(*name);
  for (const char d : digits) out.second = out.second * 10 + (d - '0');
  return out;
}

}  // namespace gt
