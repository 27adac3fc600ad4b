#include "recorder/privacy.h"

#include <array>
#include <utility>

#include "base/text_fold.h"

namespace gt {

namespace {

struct BrowserForm {
  const char* program;                 // the browser's file name, folded
  std::array<const char*, 4> markers;  // what its private windows' titles contain, folded
};

// The title forms of the browsers' private windows, in Portuguese and in
// English (the guide lists them):
// - Edge: "<página> - [InPrivate] - Microsoft Edge" (the mark is not
//   translated; the window's first title is "InPrivate");
// - Chrome: "<página> - Google Chrome (Anônima)" in Portuguese and
//   "<page> - Google Chrome (Incognito)" in English;
// - Firefox: "<page> — Mozilla Firefox Private Browsing" (and the older
//   "... (Private Browsing)"), in Portuguese "... (Navegação privativa)", in
//   Portugal's Portuguese "Navegação privada".
const BrowserForm kBrowsers[] = {
    {"msedge.exe", {"inprivate", nullptr, nullptr, nullptr}},
    {"chrome.exe", {"(anônima)", "(anônimo)", "(incognito)", nullptr}},
    {"firefox.exe", {"private browsing", "navegação privativa", "navegação privada", nullptr}},
};

}  // namespace

PrivacyRules privacyRules(const Settings& settings) {
  PrivacyRules r{settings.PrivatePrograms, settings.PrivateTitles, settings.HidePrivateBrowsing, {}, {}};
  for (const std::string& p : r.programs) {
    if (!p.empty()) r.foldedPrograms.push_back(foldCase(fileNameOf(p)));
  }
  for (const std::string& t : r.titles) {
    if (!t.empty()) r.foldedTitles.push_back(foldCase(t));
  }
  return r;
}

std::string foldCase(std::string_view text) {
  std::string out;
  foldCase(text, out);
  return out;
}

void foldCase(std::string_view text, std::string& out) { foldCaseless(text, out); }

std::string_view fileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool matchesPrivateRule(const PrivacyRules& rules, std::string_view program, std::string_view title) {
  if (rules.none()) return false;
  return matchesFolded(rules, foldCase(fileNameOf(program)), foldCase(title));
}

bool titleCountsFolded(const PrivacyRules& rules, std::string_view name) {
  if (!rules.foldedTitles.empty()) return true;
  if (!rules.browsers) return false;
  for (const BrowserForm& b : kBrowsers) {
    if (name == b.program) return true;
  }
  return false;
}

bool matchesFolded(const PrivacyRules& rules, std::string_view name, std::string_view folded) {
  for (const std::string& p : rules.foldedPrograms) {
    if (!name.empty() && p == name) return true;
  }
  for (const std::string& t : rules.foldedTitles) {
    if (folded.find(t) != std::string_view::npos) return true;
  }
  if (rules.browsers) {
    for (const BrowserForm& b : kBrowsers) {
      if (name != b.program) continue;
      for (const char* m : b.markers) {
        if (m != nullptr && folded.find(m) != std::string::npos) return true;
      }
    }
  }
  return false;
}

namespace {
bool onScreen(const SeenWindow& window, const ScreenRect& recorded) {
  return !window.minimised && !window.cloaked && window.rect.intersects(recorded);
}
}  // namespace

bool countsAsPrivate(const PrivacyRules& rules, const SeenWindow& window, const ScreenRect& recorded) {
  return onScreen(window, recorded) && matchesPrivateRule(rules, window.program, window.title);
}

bool PrivacyWatch::check(const PrivacyRules& rules) {
  std::lock_guard<std::mutex> lock(mu_);
  bool found = false;
  if (!rules.none()) {
    // Program names only when a rule asks for them: reading one opens the
    // window's process. The place and state only of a window that matches.
    rules_ = &rules;
    windows_.candidates(*this, !rules.foldedPrograms.empty() || rules.browsers, seen_);
    rules_ = nullptr;
    if (!seen_.empty()) {
      const ScreenRect recorded = windows_.recordedArea();
      for (const SeenWindow& w : seen_) found = found || onScreen(w, recorded);
    }
  }
  const Moment now{clock_.now(), clock_.monotonic()};
  const bool was = visible_.load();
  if (!found) {
    lastClear_ = now;
    if (was && !periods_.empty() && !periods_.back().until) periods_.back().until = now.mono;
  } else if (!was) {
    // The screen was clear at the last look; what came after may show the
    // window. Without an earlier look, from now on.
    periods_.push_back(PrivatePeriod{lastClear_ ? *lastClear_ : now, std::nullopt});
  }
  visible_.store(found);
  return found != was;
}

bool PrivacyWatch::worthALook(std::string_view program) {
  name_.clear();
  if (!program.empty()) foldCase(fileNameOf(program), name_);
  if (titleCountsFolded(*rules_, name_)) return true;
  for (const std::string& p : rules_->foldedPrograms) {
    if (!name_.empty() && p == name_) return true;
  }
  return false;
}

bool PrivacyWatch::titleCounts(std::string_view program) {
  name_.clear();
  if (!program.empty()) foldCase(fileNameOf(program), name_);
  return titleCountsFolded(*rules_, name_);
}

bool PrivacyWatch::matches(std::string_view program, std::string_view title) {
  name_.clear();
  if (!program.empty()) foldCase(fileNameOf(program), name_);
  foldCase(title, title_);
  return matchesFolded(*rules_, name_, title_);
}

std::optional<Moment> PrivacyWatch::cutPointFor(Duration start, Duration end) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const PrivatePeriod& p : periods_) {
    if (p.from.mono <= end && (!p.until || *p.until > start)) return p.from;
  }
  return std::nullopt;
}

void PrivacyWatch::forgetEndedBy(Duration t) {
  std::lock_guard<std::mutex> lock(mu_);
  std::erase_if(periods_, [t](const PrivatePeriod& p) { return p.until && *p.until <= t; });
}

}  // namespace gt
