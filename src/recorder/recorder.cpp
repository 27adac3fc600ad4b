#include "recorder/recorder.h"

#include <algorithm>
#include <chrono>

#include "base/env.h"
#include "base/files.h"
#include "recorder/encoder.h"
#include "recorder/reminder.h"
#include "base/log.h"
#include "base/desktop.h"

namespace gt {

namespace {
constexpr auto kShutdownWait = std::chrono::seconds(12);
constexpr auto kReminderIdleLimit = std::chrono::seconds(60);
// A dock or a new monitor sends several notices within a moment: the new run
// waits until none has come for this long.
constexpr auto kScreensSettle = std::chrono::milliseconds(250);
}  // namespace

Recorder::Recorder(Desktop& desktop, Clock& clock, std::string ffmpeg, Settings settings, std::string settingsPath,
                   Control control, std::string controlPath, std::string offReason, WindowLister& windows)
    : desktop_(desktop),
      clock_(clock),
      ffmpeg_(std::move(ffmpeg)),
      settings_(std::move(settings)),
      settingsPath_(std::move(settingsPath)),
      control_(std::move(control)),
      controlPath_(std::move(controlPath)),
      offReason_(std::move(offReason)),
      signals_(clock),
      onStatus_([](const Status&) {}),
      privacy_(windows, clock),
      cuts_(joinPath(parentPath(controlPath_), "cortes pendentes.txt")) {
  storeStopReason(std::string("(app aberto, versão ") + kVersion + ")");
}

Recorder::~Recorder() {
  stopCutRetries();
  if (cutRetry_.joinable()) cutRetry_.join();
  if (reminder_.joinable()) {
    // A reminder box still open when the process ends is left to the end of
    // the process; one that has finished is joined.
    if (reminding_.load()) {
      reminder_.detach();
    } else {
      reminder_.join();
    }
  }
}

void Recorder::storeStopReason(const std::string& text) {
  stopReason_.store(std::make_shared<const std::string>(text));
}

std::string Recorder::StopReason() const {
  auto p = stopReason_.load();
  return p ? *p : std::string("(app aberto)");
}

void Recorder::clearStopReason() { storeStopReason(""); }

void Recorder::saveControlLocked() {
  if (Error e = saveControl(controlPath_, control_)) logf("não salvou estado.json: {}", e.message());
}

void Recorder::PauseFor(Duration d) {
  PauseUntil(addNanos(clock_.now(), std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()));
}

void Recorder::PauseUntil(const Time& t) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    control_.turnOn();
    control_.PausedUntil = wallClock(t);
    saveControlLocked();
  }
  logf("pausado até {}", formatDayMonthHourMinute(t));
  signals_.nudge();
}

void Recorder::TurnOn(const std::string& how) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    control_.turnOn();
    saveControlLocked();
  }
  logf("ligado ({})", how);
  signals_.nudge();
}

void Recorder::TurnOff(const std::string& reason) {
  const Time now = clock_.now();
  {
    std::lock_guard<std::mutex> lock(mu_);
    control_.turnOff(now);
    control_.RemindedOn = today(now);
    offReason_ = reason;
    saveControlLocked();
  }
  logf("desligado {}", reason);
  signals_.nudge();
}

void Recorder::SetMicrophone(bool on) {
  // A file that cannot be read is the person's to mend: the settings in use
  // written over it would lose what it holds, their rules among it. The
  // choice then holds until the program closes.
  const SettingsFile file = readSettingsFile(settingsPath_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    settings_.Microphone = on;
    if (!file.error) saveSettings(settingsPath_, settings_);
    settingsVersion_.fetch_add(1);
  }
  if (file.error) logf("config.json não foi regravado, porque não pôde ser lido: {}", file.error.message());
  logf("microfone: {}", on);
  signals_.nudge();
}

void Recorder::SetDiskFull(bool full) {
  bool old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    old = diskFull_;
    diskFull_ = full;
  }
  if (old == full) return;
  logf("disco quase cheio: {}", full);
  signals_.nudge();
}

bool Recorder::SessionChanged(SessionChange change) {
  const Time now = clock_.now();
  const bool wasRecording = recording_.load();
  bool recordsAgain = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const bool wasAway = away_.any();
    if (!away_.apply(change)) return false;
    ++sessionChanges_;
    if (change == SessionChange::ScreensChanged) screensChangedAt_ = clock_.monotonic();
    if (wasAway && !away_.any()) backAt_ = clock_.monotonic();
    recordsAgain = !away_.any() && control_.On && !control_.pausedAt(now) && !diskFull_;
  }
  logLine(sessionLogLine(change, wasRecording, recordsAgain));
  signals_.nudge();
  return true;
}

void Recorder::HoldForErase(bool held) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (erasing_ == held) return;
    erasing_ = held;
    ++sessionChanges_;  // waitActedOn waits for the loop to have seen it
  }
  signals_.nudge();
}

bool Recorder::sessionAwayNow() {
  std::lock_guard<std::mutex> lock(mu_);
  return away_.any();
}

bool Recorder::waitActedOn(Duration d) {
  uint64_t changes;
  {
    std::lock_guard<std::mutex> lock(mu_);
    changes = sessionChanges_;
  }
  std::unique_lock<std::mutex> lock(actedMu_);
  return clock_.waitFor(lock, actedCv_, d, [&] { return actedOn_ >= changes; });
}

void Recorder::StopLoop(Duration limit) {
  stopCutRetries();
  if (limit != Duration::max()) {
    signals_.setQuitBy(clock_.monotonic() + limit);
  } else if (!signals_.quitSet()) {
    signals_.setQuit();
  }
}

void Recorder::Shutdown(Duration limit) {
  StopLoop(limit);
  const Duration left = signals_.quitDeadline() - clock_.monotonic();
  signals_.waitDone(std::min<Duration>(kShutdownWait, left));
}

bool Recorder::MicrophoneEnabled() {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_.Microphone;
}

std::shared_ptr<const PrivacyRules> Recorder::PrivateRules() {
  std::lock_guard<std::mutex> lock(mu_);
  // The settings can be replaced while the program runs: the rules count
  // from the next look on.
  if (!rules_ || !rules_->sameAs(settings_)) rules_ = std::make_shared<const PrivacyRules>(privacyRules(settings_));
  return rules_;
}

bool Recorder::CheckPrivateWindows() {
  const std::shared_ptr<const PrivacyRules> rules = PrivateRules();
  if (privacy_.check(*rules)) {
    // Never which window: its title or program may be what is kept private.
    logLine(privacy_.visible() ? "janela privada na tela" : "nenhuma janela privada na tela");
    // Before the run is told to stop: a crash while it finishes its file
    // leaves the cut written down for the next start.
    if (privacy_.visible()) writeDownRunningCuts();
    signals_.nudge();
  }
  return privacy_.visible();
}

std::string Recorder::folder() {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_.Folder;
}

std::vector<std::string> Recorder::foldersSince(const Time& since) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> folders = {settings_.Folder};
  for (auto it = foldersLeft_.rbegin(); it != foldersLeft_.rend(); ++it) {
    if (before(it->second, since)) continue;
    if (std::find(folders.begin(), folders.end(), it->first) == folders.end()) folders.push_back(it->first);
  }
  return folders;
}

Settings Recorder::settingsCopy() {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_;
}

void Recorder::setOnStatus(std::function<void(const Status&)> callback) { onStatus_ = std::move(callback); }

void Recorder::report(State state, const Time& since, const Time& until, bool microphone, const std::string& reason) {
  state_.store(state);
  if (!reason.empty()) storeStopReason(reason);
  onStatus_(Status{state, since, until, microphone});
  {
    std::lock_guard<std::mutex> lock(actedMu_);
    actedOn_ = snapshotChanges_;
  }
  actedCv_.notify_all();
}

EncoderJob Recorder::encoderJob(const std::string& device, Duration micRetry, EncoderRunner* capture) {
  const Settings s = settingsCopy();
  const std::string user = sanitize(currentUser());
  const std::vector<std::string> video =
      capture ? capture->videoCapture(ffmpeg_, s.FramesPerSecond).args : gdigrabInput(s.FramesPerSecond);
  return EncoderJob{ffmpeg_, ffmpegArgs(s, s.Folder, user, device, video), s.Folder, user, device, micRetry};
}

Duration Recorder::idleLimit() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::chrono::minutes(settings_.IdleMinutes);
}

Duration Recorder::idleTime() {
  const Duration idle = desktop_.idleDuration();
  std::optional<Duration> back;
  {
    std::lock_guard<std::mutex> lock(mu_);
    back = backAt_;
  }
  return back ? std::min(idle, clock_.monotonic() - *back) : idle;
}

bool Recorder::isIdle() {
  const Duration limit = idleLimit();
  return limit > Duration::zero() && idleTime() >= limit;
}

void Recorder::setRulesReading(RulesReading rules) {
  std::lock_guard<std::mutex> lock(mu_);
  rulesReading_ = std::move(rules);
}

bool Recorder::rulesMended() {
  SettingsFile file = readSettingsFile(settingsPath_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!file.rules.unreadable.empty()) {
      if (file.rules.unreadable == rulesReading_.unreadable) return false;
      rulesReading_.unreadable = file.rules.unreadable;  // broken another way now
      return true;
    }
    rulesReading_ = file.rules;
    settings_ = std::move(file.settings);
    settingsVersion_.fetch_add(1);
  }
  logLine("config.json lido de novo: as regras de privacidade valem, e a gravação volta");
  for (const std::string& item : file.rules.skipped) logf("config.json: {}; essa regra fica de fora", item);
  return true;
}

void Recorder::tellSkippedRules() {
  std::vector<std::string> skipped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    skipped = rulesReading_.skipped;
  }
  if (skipped.empty()) return;
  desktop_.showNotification(skipped.size() == 1 ? "Uma regra de privacidade ficou de fora"
                                                : std::to_string(skipped.size()) + " regras de privacidade ficaram de fora",
                            "No config.json, " + skipped[0] + (skipped.size() > 1 ? ", e outras" : "") +
                                ". As outras regras valem. Corrija em Configurações…");
}

snapshot Recorder::takeSnapshot() {
  const Time now = clock_.now();
  std::lock_guard<std::mutex> lock(mu_);
  if (control_.dropStalePause(now)) {
    logLine("pausa vencida ou fora do limite, descartada");
    saveControlLocked();
  }
  snapshot s;
  s.on = control_.On;
  if (auto end = control_.pausedAt(now)) {
    s.paused = true;
    s.pausedUntil = *end;
  }
  s.offReason = offReason_;
  s.offSince = control_.OffSince ? *control_.OffSince : clock_.now();
  s.diskFull = diskFull_;
  s.wantMic = settings_.Microphone;
  s.micDevice = settings_.MicrophoneDevice;
  s.remindDue = !control_.On && control_.RemindedOn != today(now);
  s.locked = away_.locked || away_.disconnected;
  s.asleep = away_.asleep;
  s.displayOff = away_.displayOff;
  if (screensChangedAt_) {
    const Duration since = clock_.monotonic() - *screensChangedAt_;
    if (since < kScreensSettle) s.screensSettle = kScreensSettle - since;
  }
  s.privateWindow = privacy_.visible();
  s.erasing = erasing_;
  s.rulesUnreadable = rulesReading_.unreadable;
  snapshotChanges_ = sessionChanges_;
  return s;
}

void Recorder::markReminded() {
  std::lock_guard<std::mutex> lock(mu_);
  control_.RemindedOn = today(clock_.now());
  saveControlLocked();
}

void Recorder::remindIfDue(const snapshot& s) {
  if (!s.remindDue) return;
  if (s.locked || s.asleep || s.displayOff || idleTime() > kReminderIdleLimit) return;
  bool expected = false;
  if (!reminding_.compare_exchange_strong(expected, true)) return;
  markReminded();
  if (reminder_.joinable()) reminder_.join();  // the previous reminder has ended
  const std::string text = "O Gravador Tavu está desligado desde " + formatDayMonthHourMinute(s.offSince) +
                           ".\n\nQuer ligar agora?";
  reminder_ = std::thread([this, text] {
    logLine("lembrete do dia: gravador desligado");
    if (askTurnOn(desktop_, text)) TurnOn("pelo lembrete do dia");
    reminding_.store(false);
  });
}

}  // namespace gt
