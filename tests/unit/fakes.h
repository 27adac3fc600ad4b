// Test doubles for the clock and platform seams.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "app/platform.h"
#include "app/termination.h"

namespace gt::test {

// Sets the process's zone to a fixed UTC-3 (no daylight saving) so that the
// expected texts do not depend on the machine.
void useFixedZone();

// A simulated clock: time moves only when a test advances it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Time start);
  Time now() override;
  Duration monotonic() override;
  bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
               const std::function<bool()>& ready) override;
  void advance(Duration d);
  // Moves the clock on by d only while some task waits on it, so that the
  // real time a task spends working (starting a process, say) costs none of
  // its simulated limits; true when it moved.
  bool advanceWhileWaiting(Duration d);
  void set(Time t);
  // Sets the wall clock on by d (back when negative), as a time sync does;
  // the monotonic reading stays.
  void step(Duration d);
  // Waits (in real time, at most 10 s) until some task begins a wait on this
  // clock after the previous call, moves the clock to the end of that wait
  // and returns its length; nullopt when no task began one. This steps a
  // task through its waits deterministically.
  std::optional<Duration> runUntilNextWait();
  // Waits (real time, bounded) for a wait that began since the last step,
  // without stepping to it; false when none began.
  bool awaitNextWait();

 private:
  std::mutex mu_;
  std::condition_variable waitsChanged_;
  Time now_;
  Duration mono_{};
  uint64_t nextWaitId_ = 1;
  uint64_t lastStepped_ = 0;
  std::map<uint64_t, std::pair<Duration, Duration>> waiting_;  // id -> (length, deadline)
};

// Local civil time in the fixed zone.
Time at(int year, int month, int day, int hour, int minute, int second = 0);

// A tray that keeps what the program set, for tests to read, and hands out
// the clicks a test queues.
class FakeTray final : public TrayHost {
 public:
  struct Item {
    std::string title, tooltip;
    bool checkbox = false, ticked = false, visible = true, enabled = true, separator = false;
    bool submenu = false;
    MenuItem parent = kNoItem;  // the submenu it is in
  };
  void setIcon(std::string_view ico) override;
  void setTooltip(const std::string& text) override;
  MenuItem addItem(const std::string& title, const std::string& tooltip) override;
  MenuItem addCheckbox(const std::string& title, const std::string& tooltip, bool ticked) override;
  void addSeparator() override;
  MenuItem addSubmenu(const std::string& title) override;
  MenuItem addSubmenuItem(MenuItem submenu, const std::string& title) override;
  void disable(MenuItem item) override;
  void show(MenuItem item) override;
  void hide(MenuItem item) override;
  void setTitle(MenuItem item, const std::string& title) override;
  bool checked(MenuItem item) override;
  void setChecked(MenuItem item, bool ticked) override;
  void onClick(std::function<void(MenuItem)> handler) override;
  void quit() override;

  // A click on the item with this title, handed to the handler on the
  // calling task as the tray's task would; dropped after quit.
  void click(const std::string& title);
  Item item(const std::string& title);
  std::vector<Item> items();
  std::string icon();
  std::string tooltip();
  int quits();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Item> items_;
  std::function<void(MenuItem)> onClick_;
  std::string icon_, tooltip_;
  int quits_ = 0;
};

// Probes whose readings a test sets; their calls are counted. Mouse events a
// test sends come out of the watch that watchMouse hands out, which waits on
// the clock set with useClock (the machine's until then).
class FakeProbes final : public InputProbes {
 public:
  MouseButtons mouseButtons() override;
  CursorPosition cursorPosition() override;
  ScreenFraction cursorOnRecordedScreen() override;
  LastInput lastInput() override;
  MouseWatchStart watchMouse() override;
  bool activeWindow(ForegroundWindow& window) override;
  bool foregroundAbove() override;

  void useClock(Clock& clock);
  void setButtons(bool left, bool right);
  void setCursor(ScreenFraction f);
  void setCursorPosition(CursorPosition p);
  // The last input: a tick and how long before the reading it came.
  void setLastInput(LastInput input);
  void sendMouse(MouseEvent e);
  void refuseMouseWatch() { refuseWatch_ = true; }
  void setWindow(const std::string& program, const std::string& title);
  // The window in front runs above the program (elevated) from now on.
  void setForegroundAbove(bool above);
  int windowLooks();
  int cursorReads();
  int lastInputReads();
  int watchWaits();

 private:
  class Watch;

  std::mutex mu_;
  std::condition_variable cv_;
  Clock* clock_ = nullptr;
  MouseButtons buttons_;
  ScreenFraction cursor_{0.5, 0.5, true};
  CursorPosition position_{100, 100, true};
  LastInput lastInput_{1000, true, Duration::zero()};
  std::vector<MouseEvent> sent_;
  bool interrupted_ = false;
  bool refuseWatch_ = false;
  ForegroundWindow window_;
  bool foregroundAbove_ = false;
  std::optional<ForegroundWindow> given_;
  int windowLooks_ = 0;
  int cursorReads_ = 0;
  int lastInputReads_ = 0;
  int watchWaits_ = 0;
};

// A platform whose answers a test chooses and whose calls it can read back.
class FakePlatform final : public Platform {
 public:
  bool acquireSingleInstance() override { return instanceFree; }
  bool acquireMomentGuard() override { return momentFree; }
  std::string executableDir() override { return exeDir; }
  int monitorCount() override { return monitors; }
  MessageBoxAnswer messageBox(const std::string& text, uint32_t buttons) override;
  void openFolder(const std::string& path) override { opened.push_back(path); }
  Error openInBrowser(const std::string& path) override;
  Duration idleDuration() override {
    ++idleReads;
    return awayClock != nullptr ? awayClock->monotonic() - awaySince : idle.load();
  }
  bool inputOnUsersDesktop() override {
    ++desktopLooks;
    return usersDesktop.load();
  }
  InputProbes& probes() override {
    if (beforeProbes) beforeProbes();
    return fakeProbes;
  }
  void runTray(std::function<void()> onReady, std::function<void()> onExit) override;
  void quitTray() override {}
  TrayHost& tray() override { return fakeTray; }
  void showSettings(const SettingsSource&) override { ++settingsShown; }
  void showNotification(const std::string& title, const std::string& body) override;
  void onSessionChange(std::function<void(SessionChange)> handler) override { sessionHandler = std::move(handler); }

  FakeTray fakeTray;
  FakeProbes fakeProbes;
  std::vector<std::pair<std::string, std::string>> notifications();
  void onTermination(std::function<void()> handler) override { termination_.set(std::move(handler)); }
  void endTerminationHandling() override { termination_.end(); }
  Duration terminationLimit() override { return limit_.load(); }
  void exitProcess(int status) override { exitStatus = status; }

  // A termination request; the system ends the process `limit` after it.
  void terminate(Duration limit = Duration::max());
  // The logon ends: the system ends the process `limit` after it, and the
  // tray's exit callback runs once duringTray has returned.
  void endLogon(Duration limit) { limit_ = limit; }
  // Waits (real time, bounded) until at least n boxes were shown.
  size_t waitBoxes(size_t n);

  bool instanceFree = true;
  bool momentFree = true;  // no other copy of a moment is being made
  std::string exeDir = "C:\\Programas\\Gravador";
  int monitors = 1;
  int settingsShown = 0;  // the times the tray asked for the settings window
  std::deque<MessageBoxAnswer> answers;  // next answers; empty means OK/Yes
  std::vector<std::pair<std::string, uint32_t>> boxes;
  std::vector<std::string> opened;
  Error browserFails;  // what openInBrowser answers
  std::vector<std::string> browsed();
  std::atomic<Duration> idle{Duration::zero()};
  // When set, the person has been away since awaySince on this clock.
  Clock* awayClock = nullptr;
  Duration awaySince{};
  std::atomic<int> idleReads{0};
  // False while the secure desktop takes the input; its looks are counted.
  std::atomic<bool> usersDesktop{true};
  std::atomic<int> desktopLooks{0};
  std::function<void()> duringTray;  // runs inside the tray's loop
  std::function<void()> afterExit;   // runs once the tray's exit callback has returned
  std::function<void(SessionChange)> sessionHandler;  // what the window would call
  std::function<void()> beforeProbes;  // runs when start-up asks for the probes
  std::atomic<int> exitStatus{-1};
  int trayRuns = 0;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, std::string>> notifications_;
  std::vector<std::string> browsed_;
  std::atomic<Duration> limit_{Duration::max()};
  TerminationTask termination_;  // last: ended first, as its handler uses the rest
};

// Captures log lines for a test's lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines();  // messages without the time prefix
  bool contains(const std::string& message);

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Sets an environment variable of this process (UTF-8 value).
void setEnv(const std::string& name, const std::string& value);

std::string readAll(const std::string& path);
// Sets a file's modification time to that long before the machine's now.
void ageFile(const std::string& path, Duration age);
// Writes a stand-in recording whose last write is at modified, a time of the
// local zone (file times follow the machine's own clock).
void writeRecording(const std::string& path, const Time& modified);

// The bytes of a small Matroska file as the encoder lays one out: its
// segment's duration (in milliseconds) when it finished the file, and its
// clusters, each a timestamp and its blocks' timestamps relative to it (in
// milliseconds too). An unfinished file has no duration and a segment of
// unknown size.
struct MatroskaCluster {
  uint64_t timestamp;
  std::vector<int16_t> blocks;
};
std::string matroskaBytes(std::optional<double> durationMs, const std::vector<MatroskaCluster>& clusters,
                          bool finished = true);
void writeAll(const std::string& path, const std::string& bytes);
#ifndef _WIN32
// What a shell command prints on its standard output (with 2>&1, its errors too).
std::string commandOutput(const std::string& command);
#endif

}  // namespace gt::test
