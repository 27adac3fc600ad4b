#include "recorder/pending_cuts.h"

#include <algorithm>
#include <charconv>

#include "base/files.h"
#include "base/log.h"

namespace gt {

std::string formatPendingCuts(const std::vector<PendingCut>& cuts) {
  std::string out;
  for (const PendingCut& c : cuts) {
    out += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(c.keep).count());
    out += c.told ? "\t1\t" : "\t0\t";
    out += c.file;
    out += '\n';
  }
  return out;
}

std::vector<PendingCut> parsePendingCuts(const std::string& text) {
  std::vector<PendingCut> cuts;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab + 3 > line.size() || line[tab + 2] != '\t') continue;
    int64_t ms = 0;
    const auto [p, ec] = std::from_chars(line.data(), line.data() + tab, ms);
    if (ec != std::errc() || p != line.data() + tab) continue;
    const char told = line[tab + 1];
    const std::string_view file = line.substr(tab + 3);
    if ((told != '0' && told != '1') || file.empty()) continue;
    cuts.push_back(PendingCut{std::string(file), std::chrono::milliseconds(ms), told == '1'});
  }
  return cuts;
}

PendingCuts::PendingCuts(std::string path) : path_(std::move(path)) {
  std::string text;
  if (Error e = readFile(path_, text)) {
    if (!isNotFound(e)) logf("não leu os cortes pendentes: {}", e.message());
    return;
  }
  for (PendingCut& c : parsePendingCuts(text)) entries_.push_back(entry{std::move(c), false});
}

void PendingCuts::add(const std::vector<PendingCut>& cuts) {
  std::lock_guard<std::mutex> lock(mu_);
  addLocked(cuts, false);
}

void PendingCuts::hold(const std::vector<PendingCut>& cuts) {
  std::lock_guard<std::mutex> lock(mu_);
  addLocked(cuts, true);
}

void PendingCuts::addLocked(const std::vector<PendingCut>& cuts, bool held) {
  if (cuts.empty()) return;
  for (const PendingCut& c : cuts) {
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const entry& e) { return e.cut.file == c.file; });
    if (same == entries_.end()) {
      entries_.push_back(entry{c, false, held});
    } else {
      // The shorter keep: what either cut leaves out stays out.
      same->cut.keep = std::min(same->cut.keep, c.keep);
      same->held = same->held || held;
    }
  }
  saveLocked();
}

void PendingCuts::release() {
  std::lock_guard<std::mutex> lock(mu_);
  for (entry& e : entries_) e.held = false;
}

std::vector<PendingCut> PendingCuts::claim() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<PendingCut> out;
  for (entry& e : entries_) {
    if (e.claimed || e.held) continue;
    e.claimed = true;
    out.push_back(e.cut);
  }
  return out;
}

void PendingCuts::settle(const PendingCut& cut, bool done) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const entry& e) { return e.cut.file == cut.file; });
  if (it == entries_.end()) return;
  if (done && it->cut.keep >= cut.keep) {
    entries_.erase(it);
  } else {
    // Still waiting, or a shorter cut came for the file meanwhile.
    it->cut.told = it->cut.told || cut.told;
    it->claimed = false;
  }
  saveLocked();
}

bool PendingCuts::any() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::any_of(entries_.begin(), entries_.end(), [](const entry& e) { return !e.held; });
}

void PendingCuts::saveLocked() {
  Error e;
  if (entries_.empty()) {
    e = removeFile(path_);
    if (e && (isNotFound(e) || !fileExists(path_))) e = Error();
  } else {
    std::vector<PendingCut> cuts;
    for (const entry& x : entries_) cuts.push_back(x.cut);
    e = writeFileAtomic(path_, formatPendingCuts(cuts));
  }
  if (e) logf("não salvou os cortes pendentes: {}", e.message());
}

}  // namespace gt
