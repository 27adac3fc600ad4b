// The Recorder: the one central object. It keeps the settings and the control
// state, applies the person's commands to them, persists every change at once
// and wakes the supervision loop with a nudge.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/version.h"
#include "state/control.h"
#include "recorder/encoder_runner.h"
#include "recorder/pending_cuts.h"
#include "recorder/privacy.h"
#include "recorder/session.h"
#include "state/settings.h"
#include "state/status.h"
#include "recorder/signals.h"
#include "recorder/window_list.h"
#include "base/times.h"

namespace gt {

class Desktop;

// The derived view the supervision loop works from.
struct snapshot {
  bool on = false;
  bool paused = false;
  Time pausedUntil;
  std::string offReason;
  Time offSince;
  bool diskFull = false;
  bool wantMic = false;
  std::string micDevice;  // the chosen microphone; empty: the first listed
  bool remindDue = false;
  bool locked = false;  // the screen is locked or the session disconnected
  bool asleep = false;
  bool displayOff = false;  // the screens are off
  Duration screensSettle{};  // left until the screens have been still a moment after a change
  bool privateWindow = false;  // a private window is on the screen
  bool erasing = false;  // held while the person's erase runs
  // Why config.json's private-window rules cannot be read; empty when they
  // can.
  std::string rulesUnreadable;
};

class Recorder final : public RunHost {
 public:
  Recorder(Desktop& desktop, Clock& clock, std::string ffmpeg, Settings settings, std::string settingsPath,
           Control control, std::string controlPath, std::string offReason,
           WindowLister& windows = systemWindows());
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Commands, from any task.
  void PauseFor(Duration d);
  void PauseUntil(const Time& t);
  void TurnOn(const std::string& how);
  void TurnOff(const std::string& reason);
  void SetMicrophone(bool on);
  // The settings window's "Salvar": makes a new folder, writes config.json
  // and, only when both worked, makes these the settings in use (nothing is
  // written or changed otherwise; the error says why, for the person). A new
  // frame rate, file length, microphone or folder ends the encoder run the
  // graceful way once, and the next run uses them; the limit, the idle
  // minutes and the private windows count from their next check.
  Error ApplySettings(Settings next);
  // config.json as it is now, for the window to show; the settings in use
  // when it cannot be read or is broken.
  Settings settingsInFile();
  // What the settings window says of config.json as it is now: that it is
  // broken, or which rules were left out; empty when all is well.
  std::string settingsFileNotice();
  // What start-up made of config.json's private-window rules; before the
  // loop starts. Rules that cannot be read stop recording until the file is
  // mended, by the settings window's "Salvar" or by hand (the loop reads the
  // file again every few seconds meanwhile); the items left out are told to
  // the person once, when the loop starts.
  void setRulesReading(RulesReading rules);
  void SetDiskFull(bool full);
  // A lock, disconnect, suspension or the screens turned off stop recording
  // cleanly; the return of the session brings it back when the person's
  // choice says so. A change of the screens ends the run cleanly and starts
  // a new one on the new screens once they have been still for a moment.
  // False when the change changed nothing.
  bool SessionChanged(SessionChange change);
  // Holds recording while the person's erase runs, and lets it go: the
  // encoder, if it runs, stops cleanly first (waitActedOn tells when), and
  // recording then goes on in a new file. Off, pause, a lock and a sleep
  // keep their precedence meanwhile.
  void HoldForErase(bool held);
  // Sets quit: the supervision loop stops and with it the encoder. With a
  // limit (the time the system lets the process live), the encoder run ends
  // within it.
  void StopLoop(Duration limit = Duration::max());
  // StopLoop, then waits for the loop to end: at most 12 s, and never past
  // the limit.
  void Shutdown(Duration limit = Duration::max());
  // Waits at most d until the supervision loop has reported what it made of
  // the last session change or hold (the encoder, if it ran, has stopped by
  // then).
  bool waitActedOn(Duration d);

  // Looks at the windows on the screen under the current settings' rules;
  // when a private window came or went, logs it and nudges the loop. True
  // while one is visible. From any task: the journals' pass, a window event,
  // the supervision loop.
  bool CheckPrivateWindows();

  // Queries, from any task.
  bool MicrophoneEnabled();
  // A private window was visible at the last look; lock-free.
  bool PrivateWindowVisible() const { return privacy_.visible(); }
  // The rules of the current settings, to tell a private window from others.
  std::shared_ptr<const PrivacyRules> PrivateRules();
  bool IsRecording() const { return recording_.load(); }
  State CurrentState() const { return state_.load(); }
  std::string StopReason() const;

  // The supervision loop: decides pass after pass whether the screen is
  // recorded, reports each decision and runs the encoder; returns once quit
  // is set, and sets done on every way out.
  void Run(EncoderRunner& encoder);

  // For the supervision loop and the encoder run, on the loop's task only.
  void report(State state, const Time& since, const Time& until, bool microphone, const std::string& reason);
  Duration idleLimit() override;
  // Time without keyboard or mouse input, counted at most from the moment the
  // session came back: a locked screen or a sleeping machine is not idleness.
  Duration idleTime() override;
  bool isIdle();
  bool wait(Duration d) { return signals_.wait(d); }
  snapshot takeSnapshot();
  void remindIfDue(const snapshot& s);
  void setOnStatus(std::function<void(const Status&)> callback);
  void setRecording(bool on) override { recording_.store(on); }
  void clearStopReason();
  void markDone() { signals_.setDone(); }
  // A reminder box is open; its task still uses this object.
  bool reminderOpen() const { return reminding_.load(); }

  RecorderSignals& signals() override { return signals_; }
  Clock& clock() override { return clock_; }
  Desktop& desktop() { return desktop_; }
  const std::string& ffmpeg() const { return ffmpeg_; }
  // The recordings folder in use now.
  std::string folder();
  // The folder in use now, then each folder left for another at or after
  // `since` (the newest first): where files of the time since may be.
  std::vector<std::string> foldersSince(const Time& since);
  Settings settingsCopy();
  // Counts the changes of the settings in use: a task that keeps a copy of
  // one (the journals' folder) takes a new one when this moved.
  uint64_t settingsVersion() const { return settingsVersion_.load(); }
  // The next encoder run: the command line from the current settings, the
  // folder and the user's name for files.
  // With a runner, its videoCapture chooses the video input (and logs it);
  // without one, gdigrab.
  EncoderJob encoderJob(const std::string& device, Duration micRetry, EncoderRunner* capture = nullptr);

 private:
  void saveControlLocked();
  void markReminded();
  void storeStopReason(const std::string& text);
  bool sessionAwayNow();
  // What an encoder run writes, as its start saw it: where and under which
  // name, from when, in files of which length and rate, and the recordings
  // that were there before it.
  struct encoderRun {
    std::string folder, user;
    Moment start;
    Duration segment{};
    int64_t framesPerSecond = 1;
    std::set<std::string> before;
  };
  // How long until a run may begin without its first file taking the name
  // of a recording of this user already in the folder (zero: at once).
  Duration untilAFreeName(const EncoderJob& job);
  encoderRun beginRun(const EncoderJob& job);
  // After the run: cuts what it wrote when a private period reaches into it.
  void settleRun(EncoderRunner& encoder, const encoderRun& run);
  // Cuts the recordings the run wrote back to the cut point.
  void cutRecordings(EncoderRunner& encoder, const encoderRun& run, const Moment& cutPoint);
  // The cuts that bring the recordings the run wrote back to the cut point.
  std::vector<PendingCut> runCuts(const encoderRun& run, const Moment& cutPoint);
  // A private window has just been seen: the cuts of the run still going
  // are written down at once, held until it ends. Any task.
  void writeDownRunningCuts();
  // Tries the pending cuts that no other task tries now: each file is cut,
  // or else removed; one that can be neither waits, and the person is told
  // once. again: a later try, which logs only what it got done.
  void tryPendingCuts(EncoderRunner& encoder, bool again);
  // Tries the waiting cuts again on a task of their own, at once or after a
  // while, and then every while until none waits; stopped with the loop.
  void retryCutsLater(EncoderRunner& encoder, bool atOnce);
  void stopCutRetries();
  // While the rules cannot be read: reads config.json again, and when its
  // rules can be read now, makes its settings the ones in use. True when
  // something changed.
  bool rulesMended();
  // The notice of rules left out, once.
  void tellSkippedRules();
  // After a run that failed or stalled: nullopt when the input is on the
  // person's desktop; else waits, looking every second, until it is again
  // (Elapsed), or until a nudge or quit.
  std::optional<Wake> waitForUsersDesktop();

  Desktop& desktop_;
  Clock& clock_;
  std::mutex mu_;
  const std::string ffmpeg_;
  Settings settings_;
  std::vector<std::pair<std::string, Time>> foldersLeft_;  // under mu_: each folder and when it was left
  const std::string settingsPath_;
  Control control_;
  const std::string controlPath_;
  std::string offReason_;
  bool diskFull_ = false;
  RulesReading rulesReading_;
  std::atomic<uint64_t> settingsVersion_{0};
  RecorderSignals signals_;
  std::function<void(const Status&)> onStatus_;  // set before the loop starts
  std::atomic<bool> recording_{false};
  std::atomic<bool> reminding_{false};
  std::atomic<State> state_{StateStarting};
  std::atomic<std::shared_ptr<const std::string>> stopReason_;
  std::thread reminder_;  // at most one at a time; joined before the next and at destruction
  // Under mu_: the session's state, when it last came back (monotonic), and
  // how many changes it has had.
  sessionAway away_;
  bool erasing_ = false;
  std::optional<Duration> backAt_;
  std::optional<Duration> screensChangedAt_;  // monotonic
  uint64_t sessionChanges_ = 0;
  // The changes the loop's last snapshot had seen; the loop's task only.
  uint64_t snapshotChanges_ = 0;
  // The changes the loop has reported on, for waitActedOn.
  std::mutex actedMu_;
  std::condition_variable actedCv_;
  uint64_t actedOn_ = 0;
  PrivacyWatch privacy_;
  std::shared_ptr<const PrivacyRules> rules_;  // under mu_; made again when the settings' rules change
  PendingCuts cuts_;
  // The encoder run going on, for the cuts written down while it writes.
  std::mutex runMu_;
  std::shared_ptr<const encoderRun> runNow_;
  // The task that tries the waiting cuts again: there only while one waits.
  std::mutex retryMu_;
  std::condition_variable retryCv_;
  bool retryStop_ = false;
  bool retrying_ = false;
  std::thread cutRetry_;
};

}  // namespace gt
