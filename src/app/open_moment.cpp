#include "app/open_moment.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/platform.h"
#include "base/files.h"
#include "base/log.h"
#include "base/recording_name.h"
#include "recorder/moment.h"
#include "recorder/moment_link.h"
#include "report/command.h"

namespace gt {

namespace {

// What of a refused link the log shows: enough to know it again.
constexpr size_t kLoggedLinkBytes = 200;

int refuse(const std::string& why) {
  logf("link recusado: {}", why);
  return 1;
}

// A name in the folder for the copy: a copy of the same moment that a player
// still holds open cannot be replaced, so the next free number is taken.
std::string copyPath(const std::string& folder, const std::string& name) {
  const std::string stem = name.substr(0, name.size() - 4);  // without ".mp4"
  for (int n = 1; n <= 20; ++n) {
    const std::string path = joinPath(folder, n == 1 ? name : fmt::format("{} ({}).mp4", stem, n));
    if (!fileExists(path) || !removeFile(path)) return path;
  }
  return joinPath(folder, name);  // the copy's rename then says why it failed
}

}  // namespace

int openMoment(const std::vector<std::string>& args, Platform& platform, Clock& clock, ProcessLauncher& launcher,
               const std::string& ffmpeg, const std::string& settingsPath) {
  if (args.size() != 1) return refuse(fmt::format("--momento pede só o link, e veio com {} argumentos", args.size()));
  const std::string& text = args[0];
  const MomentLink link = parseMomentLink(text);
  if (!link.error.empty()) {
    return refuse(link.error + ": " + quoted(text.substr(0, kLoggedLinkBytes)) +
                  (text.size() > kLoggedLinkBytes ? "..." : ""));
  }
  const std::string folder = report::configuredFolder(settingsPath);
  const std::vector<FileEntry> files = listRecordings(folder);
  const auto file = std::find_if(files.begin(), files.end(), [&](const FileEntry& f) { return f.name == link.recording; });
  if (file == files.end()) return refuse(fmt::format("a gravação {} não está em {}", quoted(link.recording), folder));
  // The recording runs from the second in its name to its last write.
  const std::optional<RecordingName> named = parseRecordingName(file->name);
  const int64_t length = named ? (diffNanos(file->modified, named->start()) + 999999999) / 1000000000 : 0;
  if (link.second > std::max<int64_t>(length, 0)) {
    return refuse(fmt::format("o segundo {} passa do fim da gravação {} ({} s)", link.second, quoted(file->name),
                              std::max<int64_t>(length, 0)));
  }
  if (!platform.acquireMomentGuard()) return refuse("outra cópia de um momento está sendo feita");

  const std::string moments = momentsFolder();
  if (Error e = createDirectories(moments)) {
    logf("não criou a pasta {}: {}", moments, e.message());
    return 1;
  }
  (void)removeOldMoments(moments, clock.now());
  const std::string copy = copyPath(moments, momentCopyName(file->name, link.second));
  if (Error e = copyMoment(launcher, clock, ffmpeg, file->path, link.second, copy)) {
    logf("não fez a cópia de {} a partir de {} s: {}", file->name, link.second, e.message());
    return 1;
  }
  if (Error e = platform.openInBrowser(copy)) {
    logf("não abriu {}: {}", copy, e.message());
    return 1;
  }
  logf("momento aberto: {} a partir de {} s, em {}", file->name, link.second, copy);
  return 0;
}

}  // namespace gt
