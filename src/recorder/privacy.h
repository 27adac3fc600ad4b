// Private windows: which windows the person's rules make private, and the
// watch that tells whether one is on the screen and since when the screen was
// last seen without one. While one is, nothing of the screen may reach a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/times.h"
#include "state/settings.h"

namespace gt {

// The rules as the settings give them, with their folded forms (foldCase)
// made once (privacyRules), not at every look.
struct PrivacyRules {
  std::vector<std::string> programs;  // program file names ("KeePass.exe")
  std::vector<std::string> titles;    // texts a title may contain
  bool browsers = true;               // the browsers' private windows
  std::vector<std::string> foldedPrograms;
  std::vector<std::string> foldedTitles;

  bool none() const { return programs.empty() && titles.empty() && !browsers; }
  bool sameAs(const Settings& s) const {
    return programs == s.PrivatePrograms && titles == s.PrivateTitles && browsers == s.HidePrivateBrowsing;
  }
};
PrivacyRules privacyRules(const Settings& settings);

// The text for comparisons without regard to letter case, in every script,
// and to how its accents are written (foldCaseless: a letter and its
// combining mark are the precomposed letter). Accents stay: "anônima" and
// "anonima" are different words.
std::string foldCase(std::string_view text);
// The same into out, reusing its room.
void foldCase(std::string_view text, std::string& out);

// The last element of a path ("C:\\x\\KeePass.exe" gives "KeePass.exe").
std::string_view fileNameOf(std::string_view path);

// Whether a window of this program (its image path or file name) with this
// title matches a rule.
bool matchesPrivateRule(const PrivacyRules& rules, std::string_view program, std::string_view title);
// The same for the program's file name and the title already folded.
bool matchesFolded(const PrivacyRules& rules, std::string_view name, std::string_view title);
// Whether a title can make a window of this program (its folded file name)
// private under the rules.
bool titleCountsFolded(const PrivacyRules& rules, std::string_view name);

// The part of the desktop that is recorded (the virtual screen), or a
// window's rectangle; right and bottom are outside it.
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool intersects(const ScreenRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// A visible top-level window as the system shows it.
struct SeenWindow {
  std::string program;  // the process's image path, empty when unknown or not asked for
  std::string title;
  bool minimised = false;
  bool cloaked = false;  // hidden by the system's compositor (another virtual desktop, a suspended app)
  ScreenRect rect;
};

// A private window that counts: it matches a rule and is on the recorded
// screen, in front or not. Minimised, cloaked or fully off the recorded area,
// it does not.
bool countsAsPrivate(const PrivacyRules& rules, const SeenWindow& window, const ScreenRect& recorded);

// The system's visible top-level windows (other programs' only).
// What a look asks of each visible window: its title is read only when the
// rules could make a window of its program private by its title (a browser's
// window, or any window once there is a title rule).
class WindowMatch {
 public:
  virtual ~WindowMatch() = default;
  // Whether a window of this program can be private at all (a program rule
  // names it, it is a browser, or there is a title rule); the others are
  // not even asked whether they are visible. program: the image path, empty
  // when not asked for or unknown.
  virtual bool worthALook(std::string_view program) = 0;
  virtual bool titleCounts(std::string_view program) = 0;
  // title: empty when titleCounts said no.
  virtual bool matches(std::string_view program, std::string_view title) = 0;
};

class WindowLister {
 public:
  virtual ~WindowLister() = default;
  // The visible windows that match takes, into windows with their state and
  // place; the others cost no more than their program and, when it counts,
  // their title. Reuses the vector's room.
  virtual void candidates(WindowMatch& match, bool programs, std::vector<SeenWindow>& windows) = 0;
  virtual ScreenRect recordedArea() = 0;
};

// A moment on both clocks: the wall clock's reading, for the person and the
// log, and the monotonic one, to measure by.
struct Moment {
  Time wall;
  Duration mono{};
};

// A stretch of time in which the screen may have shown a private window:
// from the last look that still saw none (the cut point) to the first look
// that saw none again (monotonic; nullopt while one is still seen).
struct PrivatePeriod {
  Moment from;
  std::optional<Duration> until;
};

// The watch: check() looks at every window, from the journals' pass each
// second, from a window event, and from the supervision loop before it starts
// an encoder and while it waits for the screen to be clear. Any task may call
// it; the looks are one at a time.
class PrivacyWatch final : private WindowMatch {
 public:
  PrivacyWatch(WindowLister& windows, Clock& clock) : windows_(windows), clock_(clock) {}

  // One look under these rules; true when whether a private window is
  // visible changed with it.
  bool check(const PrivacyRules& rules);
  // A private window was visible at the last look. Lock-free.
  bool visible() const { return visible_.load(); }
  // The earliest moment from which what was recorded between start and end
  // (monotonic) may hold a private window: the cut point of the first period
  // that began by end and had not ended by start; nullopt when none did.
  // A period stays until forgotten, whatever span asked for it, so that it
  // reaches every file written after its cut point.
  std::optional<Moment> cutPointFor(Duration start, Duration end);
  // Forgets the periods that ended by t: nothing recorded after t can hold
  // their window.
  void forgetEndedBy(Duration t);

 private:
  bool worthALook(std::string_view program) override;
  bool titleCounts(std::string_view program) override;
  bool matches(std::string_view program, std::string_view title) override;

  WindowLister& windows_;
  Clock& clock_;
  std::mutex mu_;
  std::vector<SeenWindow> seen_;  // reused look after look, as are the two below
  std::string name_, title_;
  const PrivacyRules* rules_ = nullptr;  // during a look
  std::optional<Moment> lastClear_;
  std::vector<PrivatePeriod> periods_;  // in the order they began; the last may still be open
  std::atomic<bool> visible_{false};
};

}  // namespace gt
