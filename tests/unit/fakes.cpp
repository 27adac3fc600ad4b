#include "fakes.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/log.h"
#include "base/times.h"
#include "base/utf.h"

namespace gt::test {

void useFixedZone() {
#ifdef _WIN32
  _putenv("TZ=BRT3");
  _tzset();
#else
  setenv("TZ", "<-03>3", 1);
  tzset();
#endif
}

FakeClock::FakeClock(Time start) : now_(start) {}

Time FakeClock::now() {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}

Duration FakeClock::monotonic() {
  std::lock_guard<std::mutex> lock(mu_);
  return mono_;
}

bool FakeClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
                        const std::function<bool()>& ready) {
  uint64_t id;
  Duration deadline;
  {
    std::lock_guard<std::mutex> own(mu_);
    id = nextWaitId_++;
    deadline = mono_ + d;
    waiting_[id] = {d, deadline};
  }
  waitsChanged_.notify_all();
  bool result = false;
  for (;;) {
    if (ready()) {
      result = true;
      break;
    }
    if (monotonic() >= deadline) break;
    // Real time only to let other tasks run; simulated time decides.
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  {
    std::lock_guard<std::mutex> own(mu_);
    waiting_.erase(id);
  }
  return result;
}

std::optional<Duration> FakeClock::runUntilNextWait() {
  std::unique_lock<std::mutex> lock(mu_);
  const bool began = waitsChanged_.wait_for(lock, std::chrono::seconds(10), [this] {
    return !waiting_.empty() && waiting_.rbegin()->first > lastStepped_;
  });
  if (!began) return std::nullopt;
  auto newest = waiting_.rbegin();
  lastStepped_ = newest->first;
  const auto [d, deadline] = newest->second;
  if (deadline > mono_) {
    now_ = addNanos(now_, (deadline - mono_).count());
    mono_ = deadline;
  }
  return d;
}

bool FakeClock::awaitNextWait() {
  std::unique_lock<std::mutex> lock(mu_);
  return waitsChanged_.wait_for(lock, std::chrono::seconds(10), [this] {
    return !waiting_.empty() && waiting_.rbegin()->first > lastStepped_;
  });
}

void FakeClock::advance(Duration d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = addNanos(now_, d.count());
  mono_ += d;
}

bool FakeClock::advanceWhileWaiting(Duration d) {
  std::lock_guard<std::mutex> lock(mu_);
  if (waiting_.empty()) return false;
  now_ = addNanos(now_, d.count());
  mono_ += d;
  return true;
}

void FakeClock::set(Time t) {
  std::lock_guard<std::mutex> lock(mu_);
  mono_ += Duration(diffNanos(t, now_));
  now_ = t;
}

void FakeClock::step(Duration d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = addNanos(now_, d.count());
}

Time at(int year, int month, int day, int hour, int minute, int second) {
  return fromLocalCivil(year, month, day, hour, minute, second);
}

class FakeProbes::Watch final : public MouseWatch {
 public:
  explicit Watch(FakeProbes& probes) : p_(probes) {}
  void wait(Duration d, std::vector<MouseEvent>& events) override {
    std::unique_lock<std::mutex> lock(p_.mu_);
    ++p_.watchWaits_;
    // A zero wait only takes: it is no wait for the clock to step through.
    if (d > Duration::zero() && p_.sent_.empty() && !p_.interrupted_) {
      Clock& clock = p_.clock_ != nullptr ? *p_.clock_ : systemClock();
      clock.waitFor(lock, p_.cv_, d, [this] { return !p_.sent_.empty() || p_.interrupted_; });
    }
    p_.interrupted_ = false;
    events.insert(events.end(), p_.sent_.begin(), p_.sent_.end());
    p_.sent_.clear();
  }
  void interrupt() override {
    {
      std::lock_guard<std::mutex> lock(p_.mu_);
      p_.interrupted_ = true;
    }
    p_.cv_.notify_all();
  }

 private:
  FakeProbes& p_;
};

MouseButtons FakeProbes::mouseButtons() {
  std::lock_guard<std::mutex> lock(mu_);
  return buttons_;
}

CursorPosition FakeProbes::cursorPosition() {
  std::lock_guard<std::mutex> lock(mu_);
  ++cursorReads_;
  return position_;
}

ScreenFraction FakeProbes::cursorOnRecordedScreen() {
  std::lock_guard<std::mutex> lock(mu_);
  return cursor_;
}

LastInput FakeProbes::lastInput() {
  std::lock_guard<std::mutex> lock(mu_);
  ++lastInputReads_;
  return lastInput_;
}

bool FakeProbes::foregroundAbove() {
  std::lock_guard<std::mutex> lock(mu_);
  return foregroundAbove_;
}

void FakeProbes::setForegroundAbove(bool above) {
  std::lock_guard<std::mutex> lock(mu_);
  foregroundAbove_ = above;
}

MouseWatchStart FakeProbes::watchMouse() {
  if (refuseWatch_) return MouseWatchStart{nullptr, Error("recusado")};
  return MouseWatchStart{std::make_unique<Watch>(*this), Error()};
}

bool FakeProbes::activeWindow(ForegroundWindow& window) {
  std::lock_guard<std::mutex> lock(mu_);
  ++windowLooks_;
  if (given_ && given_->program == window_.program && given_->title == window_.title) return false;
  given_ = window_;
  window = window_;
  return true;
}

void FakeProbes::useClock(Clock& clock) {
  std::lock_guard<std::mutex> lock(mu_);
  clock_ = &clock;
}

void FakeProbes::setButtons(bool left, bool right) {
  std::lock_guard<std::mutex> lock(mu_);
  buttons_ = MouseButtons{left, right};
}

void FakeProbes::setCursor(ScreenFraction f) {
  std::lock_guard<std::mutex> lock(mu_);
  cursor_ = f;
}

void FakeProbes::setCursorPosition(CursorPosition p) {
  std::lock_guard<std::mutex> lock(mu_);
  position_ = p;
}

void FakeProbes::setLastInput(LastInput input) {
  std::lock_guard<std::mutex> lock(mu_);
  lastInput_ = input;
}

void FakeProbes::sendMouse(MouseEvent e) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    sent_.push_back(e);
  }
  cv_.notify_all();
}

void FakeProbes::setWindow(const std::string& program, const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  window_ = ForegroundWindow{program, title};
}

int FakeProbes::windowLooks() {
  std::lock_guard<std::mutex> lock(mu_);
  return windowLooks_;
}

int FakeProbes::cursorReads() {
  std::lock_guard<std::mutex> lock(mu_);
  return cursorReads_;
}

int FakeProbes::lastInputReads() {
  std::lock_guard<std::mutex> lock(mu_);
  return lastInputReads_;
}

int FakeProbes::watchWaits() {
  std::lock_guard<std::mutex> lock(mu_);
  return watchWaits_;
}

MessageBoxAnswer FakePlatform::messageBox(const std::string& text, uint32_t buttons) {
  std::lock_guard<std::mutex> lock(mu_);
  boxes.emplace_back(text, buttons);
  if (answers.empty()) return MessageBoxAnswer{buttons == kButtonsYesNo ? kAnswerYes : kAnswerOk, {}};
  MessageBoxAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void FakeTray::setIcon(std::string_view ico) {
  std::lock_guard<std::mutex> lock(mu_);
  icon_ = std::string(ico);
}

void FakeTray::setTooltip(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  tooltip_ = text;
}

MenuItem FakeTray::addItem(const std::string& title, const std::string& tooltip) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.push_back(Item{title, tooltip});
  return static_cast<MenuItem>(items_.size() - 1);
}

MenuItem FakeTray::addCheckbox(const std::string& title, const std::string& tooltip, bool ticked) {
  std::lock_guard<std::mutex> lock(mu_);
  Item i{title, tooltip};
  i.checkbox = true;
  i.ticked = ticked;
  items_.push_back(i);
  return static_cast<MenuItem>(items_.size() - 1);
}

void FakeTray::addSeparator() {
  std::lock_guard<std::mutex> lock(mu_);
  Item i;
  i.separator = true;
  items_.push_back(i);
}

MenuItem FakeTray::addSubmenu(const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  Item i{title, ""};
  i.submenu = true;
  items_.push_back(i);
  return static_cast<MenuItem>(items_.size() - 1);
}

MenuItem FakeTray::addSubmenuItem(MenuItem submenu, const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  Item i{title, ""};
  i.parent = submenu;
  items_.push_back(i);
  return static_cast<MenuItem>(items_.size() - 1);
}

void FakeTray::disable(MenuItem item) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.at(static_cast<size_t>(item)).enabled = false;
}

void FakeTray::show(MenuItem item) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.at(static_cast<size_t>(item)).visible = true;
}

void FakeTray::hide(MenuItem item) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.at(static_cast<size_t>(item)).visible = false;
}

void FakeTray::setTitle(MenuItem item, const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.at(static_cast<size_t>(item)).title = title;
}

bool FakeTray::checked(MenuItem item) {
  std::lock_guard<std::mutex> lock(mu_);
  return items_.at(static_cast<size_t>(item)).ticked;
}

void FakeTray::setChecked(MenuItem item, bool ticked) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.at(static_cast<size_t>(item)).ticked = ticked;
}

void FakeTray::onClick(std::function<void(MenuItem)> handler) {
  std::lock_guard<std::mutex> lock(mu_);
  onClick_ = std::move(handler);
}

void FakeTray::quit() {
  std::lock_guard<std::mutex> lock(mu_);
  ++quits_;
}

void FakeTray::click(const std::string& title) {
  std::function<void(MenuItem)> handler;
  MenuItem item = kNoItem;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < items_.size() && item == kNoItem; ++i) {
      if (items_[i].title == title) item = static_cast<MenuItem>(i);
    }
    if (item == kNoItem) {
      ADD_FAILURE() << "no menu item " << title;
      return;
    }
    if (quits_ > 0) return;
    handler = onClick_;
  }
  if (handler) handler(item);
}

FakeTray::Item FakeTray::item(const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Item& i : items_) {
    if (i.title == title) return i;
  }
  ADD_FAILURE() << "no menu item " << title;
  return Item{};
}

std::vector<FakeTray::Item> FakeTray::items() {
  std::lock_guard<std::mutex> lock(mu_);
  return items_;
}

std::string FakeTray::icon() {
  std::lock_guard<std::mutex> lock(mu_);
  return icon_;
}

std::string FakeTray::tooltip() {
  std::lock_guard<std::mutex> lock(mu_);
  return tooltip_;
}

int FakeTray::quits() {
  std::lock_guard<std::mutex> lock(mu_);
  return quits_;
}

void FakePlatform::showNotification(const std::string& title, const std::string& body) {
  std::lock_guard<std::mutex> lock(mu_);
  notifications_.emplace_back(title, body);
}

Error FakePlatform::openInBrowser(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  browsed_.push_back(path);
  return browserFails;
}

std::vector<std::string> FakePlatform::browsed() {
  std::lock_guard<std::mutex> lock(mu_);
  return browsed_;
}

std::vector<std::pair<std::string, std::string>> FakePlatform::notifications() {
  std::lock_guard<std::mutex> lock(mu_);
  return notifications_;
}

void FakePlatform::runTray(std::function<void()> onReady, std::function<void()> onExit) {
  ++trayRuns;
  std::thread ready(std::move(onReady));
  ready.join();
  if (duringTray) duringTray();
  onExit();
  if (afterExit) afterExit();
  fakeTray.quit();  // the loop has ended: nobody clicks any more
}

size_t FakePlatform::waitBoxes(size_t n) {
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (boxes.size() >= n) return boxes.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::lock_guard<std::mutex> lock(mu_);
  return boxes.size();
}

void FakePlatform::terminate(Duration limit) {
  limit_ = limit;
  termination_.request();
}

LogCapture::LogCapture() {
  setLogSink([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mu_);
    // Drop "YYYY/MM/DD HH:MM:SS " and the line feed.
    lines_.push_back(line.substr(20, line.size() - 21));
  });
}

LogCapture::~LogCapture() { setLogSink(nullptr); }

std::vector<std::string> LogCapture::lines() {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

bool LogCapture::contains(const std::string& message) {
  for (const auto& l : lines()) {
    if (l == message) return true;
  }
  return false;
}

TempDir::TempDir() {
  std::random_device rd;
  std::ostringstream name;
  name << "gt-test-" << std::hex << rd() << rd();
  path_ = (std::filesystem::temp_directory_path() / name.str()).string();
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return joinPath(path_, name); }

void setEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  const std::u16string n = toUtf16(name), v = toUtf16(value);
  _wputenv_s(reinterpret_cast<const wchar_t*>(n.c_str()), reinterpret_cast<const wchar_t*>(v.c_str()));
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

#ifndef _WIN32
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}
#endif

void ageFile(const std::string& path, Duration age) {
  namespace fs = std::filesystem;
  const fs::path p(std::u8string(path.begin(), path.end()));
  fs::last_write_time(p, fs::file_time_type::clock::now() -
                             std::chrono::duration_cast<fs::file_time_type::duration>(age));
}

void writeRecording(const std::string& path, const Time& modified) {
  writeAll(path, "mkv");
  const int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const Time now = localTime(ns / 1000000000, static_cast<int32_t>(ns % 1000000000));
  ageFile(path, std::chrono::nanoseconds(diffNanos(now, modified)));
}

namespace {

std::string ebmlSize(uint64_t size) {
  std::string out(8, '\0');
  out[0] = '\x01';
  for (int i = 7; i >= 1; --i, size >>= 8) out[i] = static_cast<char>(size & 0xFF);
  return out;
}

std::string ebmlElement(uint32_t id, const std::string& content) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if ((id >> shift) != 0) out += static_cast<char>((id >> shift) & 0xFF);
  }
  return out + ebmlSize(content.size()) + content;
}

std::string ebmlUnsigned(uint32_t id, uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 7; i >= 0; --i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
  return ebmlElement(id, bytes);
}

}  // namespace

std::string matroskaBytes(std::optional<double> durationMs, const std::vector<MatroskaCluster>& clusters,
                          bool finished) {
  std::string info = ebmlUnsigned(0x2AD7B1, 1000000) + ebmlElement(0x4D80, "Lavf");
  if (durationMs) {
    uint64_t bits = 0;
    std::memcpy(&bits, &*durationMs, sizeof bits);
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, bits >>= 8) bytes[i] = static_cast<char>(bits & 0xFF);
    info += ebmlElement(0x4489, bytes);
  } else {
    info += ebmlElement(0xEC, std::string(9, '\0'));  // the room kept for it
  }
  std::string body = ebmlElement(0x1549A966, info) + ebmlElement(0x1654AE6B, std::string(20, 't'));
  for (const MatroskaCluster& c : clusters) {
    std::string content = ebmlUnsigned(0xE7, c.timestamp);
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const uint16_t relative = static_cast<uint16_t>(c.blocks[i]);
      std::string block = std::string("\x81") + static_cast<char>(relative >> 8) + static_cast<char>(relative & 0xFF) +
                          '\x80' + std::string(100, 'f');
      // Every other one in a block group, as some muxers write key frames.
      content += i % 2 == 0 ? ebmlElement(0xA3, block) : ebmlElement(0xA0, ebmlElement(0xA1, block));
    }
    body += ebmlElement(0x1F43B675, content);
  }
  const std::string header = ebmlElement(0x1A45DFA3, ebmlElement(0x4282, "matroska"));
  if (finished) return header + ebmlElement(0x18538067, body);
  return header + std::string("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) + body;
}

std::string readAll(const std::string& path) {
  std::string out;
  if (readFile(path, out)) return "<missing>";
  return out;
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary | std::ios::trunc);
  f << bytes;
}

}  // namespace gt::test
