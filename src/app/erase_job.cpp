#include "app/erase_job.h"

#include "base/files.h"
#include "base/times.h"
#include "journals/erase_journals.h"
#include "report/search_index.h"
#include "state/json.h"
#include "text/erase_text.h"

namespace gt {

namespace {

// The stopped file's cut keeps a margin of one frame interval; at the lowest
// frame rate the settings allow that is the widest, whatever rate each file
// was recorded at.
constexpr int64_t kSlowestFrameRate = 1;

const char* choiceName(EraseChoice c) {
  switch (c) {
    case EraseChoice::Last15Minutes: return "15min";
    case EraseChoice::LastHour: return "1h";
    case EraseChoice::Today:
    default: return "hoje";
  }
}

std::string timeText(const Time& t) { return std::to_string(t.unixNanos()); }

bool timeFrom(const std::string& text, Time& out) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int64_t ns = std::stoll(text);
  out = localTime(ns / 1000000000, static_cast<int32_t>(ns % 1000000000));
  return true;
}

}  // namespace

std::string eraseJobText(const EraseJob& job) {
  return jsonObject({{"escolha", jsonString(choiceName(job.choice))},
                     {"de", jsonString(timeText(job.from))},
                     {"ate", jsonString(timeText(job.to))},
                     {"usuario", jsonString(job.user)},
                     {"pastas", jsonStringList(job.folders)}}) +
         "\n";
}

std::optional<EraseJob> parseEraseJob(const std::string& text) {
  JsonDocument doc;
  if (parseJsonObject(text, doc) || doc.isNull) return std::nullopt;
  EraseJob job;
  std::string choice, from, to;
  bool seen[5] = {};
  for (const JsonMember& m : doc.members) {
    const int field = jsonFieldFor(m.name, {"escolha", "de", "ate", "usuario", "pastas"});
    if (field < 0) continue;
    Error e;
    switch (field) {
      case 0: e = jsonReadString(m, choice); break;
      case 1: e = jsonReadString(m, from); break;
      case 2: e = jsonReadString(m, to); break;
      case 3: e = jsonReadString(m, job.user); break;
      default: e = jsonReadStringList(m, job.folders); break;
    }
    if (e) return std::nullopt;
    seen[field] = true;
  }
  for (const bool s : seen) {
    if (!s) return std::nullopt;
  }
  if (choice == "15min") {
    job.choice = EraseChoice::Last15Minutes;
  } else if (choice == "1h") {
    job.choice = EraseChoice::LastHour;
  } else if (choice == "hoje") {
    job.choice = EraseChoice::Today;
  } else {
    return std::nullopt;
  }
  if (!timeFrom(from, job.from) || !timeFrom(to, job.to) || before(job.to, job.from)) return std::nullopt;
  if (job.user.empty() || job.folders.empty()) return std::nullopt;
  return job;
}

ErasedFiles eraseJobFiles(const EraseJob& job, ProcessLauncher* launcher, Clock& clock, const std::string& ffmpeg) {
  ErasedFiles out;
  for (const std::string& folder : job.folders) {
    if (!isFolder(folder)) {
      // Its files may be there still (a drive taken out, a share away).
      const Error e("a pasta " + folder + " não pôde ser aberta");
      if (!out.journals) out.journals = e;
      continue;
    }
    if (launcher != nullptr) {
      RecordingsErased r =
          eraseRecordings(*launcher, clock, ffmpeg, folder, job.user, job.from, job.to, kSlowestFrameRate);
      out.recordings.removed += r.removed;
      out.recordings.cut += r.cut;
      if (!out.recordings.error) out.recordings.error = r.error;
      out.recordings.kept.insert(out.recordings.kept.end(), r.kept.begin(), r.kept.end());
    }
    if (Error e = eraseJournals(folder, job.user, job.from, job.to, job.choice != EraseChoice::Today)) {
      if (!out.journals) out.journals = e;
    }
    // The text read on the screen goes with its moment.
    if (Error e = text::eraseText(folder, job.user, job.from, job.to)) {
      if (!out.journals) out.journals = e;
    }
  }
  // The search's index of those days held their titles and text too.
  if (Error e = report::forgetDayIndexes(report::searchIndexFolder(), job.user, today(job.from), today(job.to))) {
    if (!out.journals) out.journals = e;
  }
  return out;
}

}  // namespace gt
