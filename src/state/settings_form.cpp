#include "state/settings_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "state/json.h"

namespace gt {

namespace {

struct range {
  int64_t low, high;
};

range rangeOf(formField field) {
  switch (field) {
    case formField::FramesPerSecond:
      return {1, 10};
    case formField::SegmentMinutes:
      return {1, 60};
    default:
      return {0, 120};
  }
}

std::string trimmed(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

// Digits only (after trimming): the person types no sign, and a fraction is
// not a count.
std::optional<int64_t> parseCount(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// The limit as a Brazilian writes it: "." between thousands, "," before the
// fraction ("1.000" is a thousand, "2,5" two and a half). What another
// reading would make different is refused with the way to write it, never
// taken as the smaller value.
struct limitReading {
  std::optional<double> value;
  std::string problem;  // empty when value holds
};

bool allDigits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

std::optional<double> decimal(const std::string& digits, const std::string& fraction) {
  const std::string t = (digits.empty() ? "0" : digits) + (fraction.empty() ? "" : "." + fraction);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

limitReading readLimit(const std::string& text) {
  const std::string kAny = "um número maior que 0";
  const std::string t = trimmed(text);
  if (t.empty() || t.find_first_not_of("0123456789,.") != std::string::npos) return {std::nullopt, kAny};
  const size_t comma = t.find(',');
  if (comma != std::string::npos && t.find(',', comma + 1) != std::string::npos) return {std::nullopt, kAny};
  const std::string whole = t.substr(0, comma);
  const std::string fraction = comma == std::string::npos ? "" : t.substr(comma + 1);
  if (whole.empty() && fraction.empty()) return {std::nullopt, kAny};
  if (!allDigits(fraction)) return {std::nullopt, kAny};
  std::string digits;
  if (whole.find('.') != std::string::npos) {
    // Thousands: one to three digits, then groups of exactly three.
    bool grouped = true;
    size_t from = 0;
    for (size_t group = 0;; ++group) {
      const size_t dot = whole.find('.', from);
      const std::string part = whole.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      if (!allDigits(part) || part.empty() || (group == 0 ? part.size() > 3 : part.size() != 3)) grouped = false;
      digits += part;
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    if (!grouped) {
      // "2.5" is two and a half where the point is the decimal mark.
      if (comma == std::string::npos && std::count(t.begin(), t.end(), '.') == 1 && t.back() != '.') {
        std::string withComma = t;
        withComma[withComma.find('.')] = ',';
        return {std::nullopt, "com vírgula: " + withComma};
      }
      return {std::nullopt, kAny};
    }
  } else {
    digits = whole;
    // "1,000" is one to a Brazilian and a thousand to many others.
    if (fraction.size() == 3 && !digits.empty() && digits.size() <= 3 && digits[0] != '0') {
      const std::optional<double> small = decimal(digits, fraction);
      return {std::nullopt, "escreva " + digits + fraction + " ou " + limitText(small.value_or(0))};
    }
  }
  const std::optional<double> v = decimal(digits, fraction);
  if (!v || !(*v > 0)) return {std::nullopt, kAny};
  return {v, ""};
}

// A full path: a drive letter with its backslash, or a network share.
bool fullPath(const std::string& p) {
  const bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
                     (p[2] == '\\' || p[2] == '/');
  const bool share = p.size() > 2 && (p[0] == '\\' || p[0] == '/') && p[0] == p[1];
  return drive || share;
}

std::string folderProblem(const std::string& text) {
  const std::string p = trimmed(text);
  if (p.empty()) return "escolha uma pasta";
  if (!fullPath(p)) return "o caminho completo, como C:\\Gravações";
  for (size_t i = 0; i < p.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    // The drive's colon is the only one a path may hold.
    if (c < 0x20 || std::string_view("<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos ||
        (c == ':' && i != 1)) {
      return "sem os caracteres < > : \" | ? *";
    }
  }
  return "";
}

}  // namespace

std::string limitText(double limitGB) {
  std::string t = jsonFloat(limitGB);
  const size_t point = t.find('.');
  if (point == std::string::npos) return t;
  t[point] = ',';
  // "2,125" would be refused as ambiguous; "2,1250" is not.
  if (t.size() - point - 1 == 3 && point <= 3 && t[0] != '0') t += '0';
  return t;
}

std::vector<std::string> formLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from <= text.size();) {
    size_t lf = text.find('\n', from);
    if (lf == std::string::npos) lf = text.size();
    std::string line = trimmed(text.substr(from, lf - from));
    if (!line.empty()) lines.push_back(std::move(line));
    from = lf + 1;
  }
  return lines;
}

std::string formText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += "\r\n";
    out += line;
  }
  return out;
}

settingsForm formFrom(const Settings& s) {
  settingsForm f;
  f.folder = s.Folder;
  f.limitGB = limitText(s.LimitGB);
  f.framesPerSecond = std::to_string(s.FramesPerSecond);
  f.segmentMinutes = std::to_string(s.SegmentMinutes);
  f.idleMinutes = std::to_string(s.IdleMinutes);
  f.microphone = {s.Microphone, s.MicrophoneDevice};
  f.noticeOnStart = s.NoticeOnStart;
  f.readScreenText = s.ReadScreenText;
  f.privatePrograms = formText(s.PrivatePrograms);
  f.privateTitles = formText(s.PrivateTitles);
  f.hidePrivateBrowsing = s.HidePrivateBrowsing;
  return f;
}

std::string fieldProblem(formField field, const std::string& text) {
  switch (field) {
    case formField::Folder:
      return folderProblem(text);
    case formField::LimitGB:
      return readLimit(text).problem;
    default: {
      const range r = rangeOf(field);
      const std::optional<int64_t> v = parseCount(text);
      if (v && *v >= r.low && *v <= r.high) return "";
      return "de " + std::to_string(r.low) + " a " + std::to_string(r.high);
    }
  }
}

std::optional<Settings> settingsFrom(const settingsForm& f, const Settings& base) {
  const std::pair<formField, const std::string*> fields[] = {
      {formField::Folder, &f.folder},
      {formField::LimitGB, &f.limitGB},
      {formField::FramesPerSecond, &f.framesPerSecond},
      {formField::SegmentMinutes, &f.segmentMinutes},
      {formField::IdleMinutes, &f.idleMinutes},
  };
  for (const auto& [field, text] : fields) {
    if (!fieldProblem(field, *text).empty()) return std::nullopt;
  }
  Settings s = base;
  s.Folder = trimmed(f.folder);
  s.LimitGB = *readLimit(f.limitGB).value;
  s.FramesPerSecond = *parseCount(f.framesPerSecond);
  s.SegmentMinutes = *parseCount(f.segmentMinutes);
  s.IdleMinutes = *parseCount(f.idleMinutes);
  s.Microphone = f.microphone.record;
  // "Não gravar" keeps the device, for the tray's microphone item.
  if (f.microphone.record) s.MicrophoneDevice = f.microphone.device;
  s.NoticeOnStart = f.noticeOnStart;
  s.ReadScreenText = f.readScreenText;
  s.PrivatePrograms = formLines(f.privatePrograms);
  s.PrivateTitles = formLines(f.privateTitles);
  s.HidePrivateBrowsing = f.hidePrivateBrowsing;
  return s;
}

std::string settingsFileNoticeText(const SettingsFile& file) {
  if (!file.rules.unreadable.empty()) {
    return "A gravação está parada: as regras de privacidade do config.json não puderam ser lidas (" +
           file.rules.unreadable +
           "). Escreva abaixo as janelas que não podem ser gravadas e clique em Salvar, que grava o arquivo de novo.";
  }
  if (file.error) {
    return "O config.json tem um erro (" + file.error.message() +
           "), e valem os valores abaixo. Salvar grava o arquivo de novo com eles.";
  }
  if (!file.rules.skipped.empty()) {
    std::string items;
    for (const std::string& item : file.rules.skipped) items += (items.empty() ? "" : "; ") + item;
    return "No config.json, " + items + (file.rules.skipped.size() == 1 ? ", e ficou de fora" : ", e ficaram de fora") +
           ". Salvar grava o arquivo com as regras abaixo.";
  }
  return "";
}

std::vector<microphoneEntry> microphoneEntries(const std::vector<std::string>& listed, const microphoneChoice& chosen) {
  std::vector<microphoneEntry> entries = {{"Não gravar", {false, chosen.device}}, {"Automático", {true, ""}}};
  bool chosenListed = chosen.device.empty();
  for (const std::string& name : listed) {
    entries.push_back({name, {true, name}});
    if (name == chosen.device) chosenListed = true;
  }
  if (!chosenListed) entries.push_back({chosen.device + " (não encontrado)", {true, chosen.device}});
  return entries;
}

size_t chosenEntry(const std::vector<microphoneEntry>& entries, const microphoneChoice& chosen) {
  if (!chosen.record) return 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].choice == chosen) return i;
  }
  return 1;
}

}  // namespace gt
