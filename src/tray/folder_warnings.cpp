#include "tray/folder_warnings.h"

#include <array>

#include "base/env.h"
#include "base/files.h"
#include "base/recording_name.h"

namespace gt {

namespace {

bool digits(std::string_view s, size_t from, size_t n) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// "YYYY-MM-DD" with the given separator, at the start of s.
bool dateAt(std::string_view s, char separator = '-') {
  return s.size() >= 10 && digits(s, 0, 4) && s[4] == separator && digits(s, 5, 2) && s[7] == separator &&
         digits(s, 8, 2);
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// What may follow one of the program's names: nothing, or what a cut
// (".corte") or an atomic write (its temporary name) puts after it.
bool leftoverAfter(std::string_view rest) { return rest.empty() || rest[0] == '.' || rest[0] == '~'; }

// "<user> <date> <what>": the user is not empty, the date is a day.
bool dayFile(std::string_view name, std::string_view what) {
  for (size_t at = name.find(what); at != std::string_view::npos; at = name.find(what, at + 1)) {
    if (at < 12 || name[at - 11] != ' ' || !dateAt(name.substr(at - 10))) continue;
    if (leftoverAfter(name.substr(at + what.size()))) return true;
  }
  return false;
}

// A recording, or the copy a cut of one leaves beside it.
bool recordingFile(std::string_view name) {
  constexpr std::string_view kCut = ".corte";
  if (name.size() > kCut.size() && name.substr(name.size() - kCut.size()) == kCut) {
    name.remove_suffix(kCut.size());
  }
  return parseRecordingName(name).has_value();
}

}  // namespace

bool isProgramFileName(std::string_view name) {
  if (sameLetters(name, "desktop.ini") || sameLetters(name, "thumbs.db")) return true;
  if (recordingFile(name)) return true;
  static constexpr std::array<std::string_view, 5> kDayFiles = {" atividade.txt", " cliques e teclado.txt",
                                                                " resumo.txt", " texto.txt", " relatório.html"};
  for (std::string_view what : kDayFiles) {
    if (dayFile(name, what)) return true;
  }
  // "<user> procura.html", "<user> relatórios.html", "<user> <semana>
  // semana.html", "<user> <dia> a <dia> atividade.csv".
  static constexpr std::array<std::string_view, 4> kUserFiles = {" procura.html", " relatórios.html", " semana.html",
                                                                 " atividade.csv"};
  for (std::string_view what : kUserFiles) {
    for (size_t at = name.find(what); at != std::string_view::npos; at = name.find(what, at + 1)) {
      if (at > 0 && leftoverAfter(name.substr(at + what.size()))) return true;
    }
  }
  return false;
}

std::vector<std::string> oneDriveFolders() {
  std::vector<std::string> roots;
  for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    const std::string value = getEnv(name);
    if (value.empty()) continue;
    bool seen = false;
    for (const std::string& r : roots) seen = seen || insideFolder(value, r);
    if (!seen) roots.push_back(value);
  }
  return roots;
}

bool insideFolder(std::string_view path, std::string_view root) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (!root.empty() && separator(root.back())) root.remove_suffix(1);
  if (root.empty() || path.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    const char a = path[i], b = root[i];
    if (separator(a) && separator(b)) continue;
    if (!sameLetters(std::string_view(&a, 1), std::string_view(&b, 1))) return false;
  }
  return path.size() == root.size() || separator(path[root.size()]);
}

bool cloudAttributes(uint32_t attributes, uint32_t reparseTag) {
  // FILE_ATTRIBUTE_RECALL_ON_OPEN, _PINNED, _UNPINNED, _RECALL_ON_DATA_ACCESS:
  // what the cloud files API sets on placeholders and the folders they are in.
  constexpr uint32_t kCloudFlags = 0x00040000 | 0x00080000 | 0x00100000 | 0x00400000;
  constexpr uint32_t kReparsePoint = 0x00000400;  // FILE_ATTRIBUTE_REPARSE_POINT
  // IO_REPARSE_TAG_CLOUD and its sixteen forms IO_REPARSE_TAG_CLOUD_1..F.
  constexpr uint32_t kCloudTag = 0x9000001A, kCloudTagMask = 0xFFFF0FFF;
  if ((attributes & kCloudFlags) != 0) return true;
  return (attributes & kReparsePoint) != 0 && (reparseTag & kCloudTagMask) == kCloudTag;
}

FolderFacts folderFacts(const std::string& folder) {
  FolderFacts f;
  if (folder.empty()) return f;
  for (const std::string& name : listFileNames(folder)) {
    if (isProgramFileName(name)) continue;
    f.others.push_back(name);
    if (f.others.size() == 3) break;
  }
  for (const std::string& root : oneDriveFolders()) {
    if (insideFolder(folder, root)) {
      f.oneDrive = root;
      break;
    }
  }
  f.cloud = !f.oneDrive && cloudSyncedFolder(folder);
  return f;
}

std::string folderWarningText(const FolderFacts& f) {
  std::string out;
  if (f.oneDrive || f.cloud) {
    out += std::string(f.oneDrive ? "Esta pasta fica no OneDrive" : "Esta pasta é sincronizada com a nuvem") +
           ": as gravações vão sair do computador, e as que ficarem só na nuvem não entram no limite da pasta. "
           "Prefira uma pasta fora dela, como C:\\Gravador Tavu.";
  }
  if (!f.others.empty()) {
    if (!out.empty()) out += "\n";
    out += "Esta pasta já tem arquivos que não são do Gravador Tavu (como “" + f.others[0] +
           "”). Prefira uma pasta só para as gravações.";
  }
  return out;
}

}  // namespace gt
