// The supervision loop of the Recorder.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/desktop.h"
#include "base/files.h"
#include "recorder/cut.h"
#include "recorder/encoder_runner.h"
#include "recorder/microphone_refusal.h"
#include "base/log.h"
#include "base/recording_name.h"
#include "recorder/recorder.h"

namespace gt {

namespace {

using std::chrono::seconds;

constexpr Duration kPassWait = seconds(30);
constexpr Duration kFirstBackoff = seconds(5);
constexpr Duration kMaxBackoff = seconds(60);
constexpr Duration kQuickFailure = seconds(20);
constexpr Duration kMicrophoneRetry = seconds(600);
constexpr Duration kMaxStallWait = seconds(600);
// How often a cut that could not be made is tried again.
constexpr Duration kCutRetry = seconds(30);
constexpr int kMicrophoneFailuresBeforeFallback = 2;
// The screen grabber loses the desktop the moment the screen locks or the
// machine suspends, which can be a moment before the system's notice of it
// reaches the program.
constexpr Duration kAwayNoticeGrace = seconds(2);
// While a private window is on the screen it is looked for this often, so
// that recording comes back soon after it goes, whatever the journals' pass
// and the window events do.
constexpr Duration kPrivateRecheck = std::chrono::milliseconds(200);
// While config.json's rules cannot be read, it is read again this often.
constexpr Duration kRulesRecheck = seconds(3);
// While the secure desktop takes the input it is looked at this often, so
// that recording comes back within a moment of the prompt closing.
constexpr Duration kDesktopRecheck = seconds(1);

// 60 s after the first stall, doubling up to 600 s.
Duration stallWait(int stalls) {
  if (stalls >= 5) return kMaxStallWait;
  return std::min<Duration>(seconds(30) * (int64_t{1} << stalls), kMaxStallWait);
}

// Sets done when the loop returns, whichever way it leaves.
struct DoneOnExit {
  Recorder& recorder;
  ~DoneOnExit() { recorder.markDone(); }
};

}  // namespace

void Recorder::Run(EncoderRunner& encoder) {
  DoneOnExit done{*this};
  // Cuts left from an earlier start, or a crash, are tried again at once.
  if (cuts_.any()) retryCutsLater(encoder, true);
  int micFailures = 0;
  // The microphone that Windows' privacy settings refused: the recording goes
  // on without it, with no retry that would cut the video every ten minutes,
  // until the choice changes or the session comes back. The person is told
  // once.
  std::optional<std::string> refusedMic;
  bool toldRefusal = false;
  Duration backoff = kFirstBackoff;
  int stalls = 0;
  // The idle stop was in force; it stays so across a lock or a sleep, so that
  // coming back from one after it is the use returning.
  bool idleStopped = false;
  tellSkippedRules();

  for (;;) {
    if (signals_.quitSet()) return;
    // A fresh look at the windows before each decision; the nudge it gives
    // when one came or went is taken with the others.
    CheckPrivateWindows();
    signals_.takeNudge();  // this pass looks at fresh state anyway
    // The run before has been settled: a private period that has ended by
    // now can reach no file still to be written.
    privacy_.forgetEndedBy(clock_.monotonic());
    const snapshot s = takeSnapshot();

    if (!s.on) {
      idleStopped = false;
      report(StateOff, s.offSince, Time{}, false, s.offReason);
      remindIfDue(s);
      if (!wait(kPassWait)) return;
      continue;
    }
    if (s.paused) {
      idleStopped = false;
      report(StatePaused, Time{}, s.pausedUntil, false,
             "(pausado pela pessoa até " + formatDayMonthHourMinute(s.pausedUntil) + ")");
      const Duration left(diffNanos(s.pausedUntil, clock_.now()));
      if (!wait(std::min(left, kPassWait))) return;
      continue;
    }
    if (s.locked || s.asleep || s.displayOff) {
      // Not a failure: the session is away. The next run after its return
      // starts at once and afresh.
      report(s.asleep || !s.locked ? StateAsleep : StateLocked, Time{}, Time{}, false,
             s.asleep ? "(computador em suspensão)" : s.locked ? "(tela bloqueada)" : "(tela desligada)");
      backoff = kFirstBackoff;
      stalls = 0;
      refusedMic.reset();
      if (!wait(kPassWait)) return;
      continue;
    }
    if (s.erasing) {
      // A moment, for the erase the person asked for; the next run starts
      // afresh in a new file.
      report(StateErasing, Time{}, Time{}, false, "(parado enquanto apaga o que a pessoa pediu)");
      backoff = kFirstBackoff;
      stalls = 0;
      if (!wait(kPassWait)) return;
      continue;
    }
    if (!s.rulesUnreadable.empty()) {
      // Nothing is recorded while the person's rules cannot be known.
      report(StateRulesUnreadable, Time{}, Time{}, false,
             "(regras de privacidade ilegíveis em config.json: " + s.rulesUnreadable + ")");
      backoff = kFirstBackoff;
      stalls = 0;
      for (;;) {
        const Wake w = signals_.waitWake(kRulesRecheck);
        if (w == Wake::Quit) return;
        if (w == Wake::Nudge || rulesMended()) break;
      }
      continue;
    }
    if (s.privateWindow) {
      // Nothing is recorded; what the run before recorded has been cut.
      report(StatePrivate, Time{}, Time{}, false, "(janela privada)");
      backoff = kFirstBackoff;
      stalls = 0;
      for (;;) {
        const Wake w = signals_.waitWake(kPrivateRecheck);
        if (w == Wake::Quit) return;
        if (w == Wake::Nudge || !CheckPrivateWindows()) break;
      }
      continue;
    }
    if (s.diskFull) {
      idleStopped = false;
      report(StateDiskFull, Time{}, Time{}, false, "(disco quase cheio)");
      if (!wait(kPassWait)) return;
      continue;
    }
    if (isIdle()) {
      const Time lastInput = addNanos(clock_.now(), -idleTime().count());
      report(StateIdle, lastInput, Time{}, false, "(sem uso)");
      idleStopped = true;
      for (;;) {
        if (!isIdle()) {
          logLine("uso voltou");
          idleStopped = false;
          break;
        }
        const Wake w = signals_.waitWake(seconds(1));
        if (w == Wake::Quit) return;
        if (w == Wake::Nudge) break;
      }
      continue;
    }

    if (idleStopped) {
      logLine("uso voltou");  // the person came back through a lock or a sleep
      idleStopped = false;
    }

    if (s.screensSettle > Duration::zero()) {
      // The screens changed a moment ago: the new run, on the new screens,
      // waits until they have been still for a moment (another change cuts
      // the wait short and starts it again).
      if (!wait(s.screensSettle)) return;
      continue;
    }

    // An encoder run.
    std::string device;
    if (refusedMic && (!s.wantMic || *refusedMic != s.micDevice)) refusedMic.reset();
    const bool tryMic = s.wantMic && !refusedMic;
    if (tryMic && micFailures < kMicrophoneFailuresBeforeFallback) device = encoder.findMicrophone(ffmpeg_, s.micDevice);
    // A private window seen during the lookup: the next pass waits for it.
    if (privacy_.visible()) continue;
    const Duration micRetry = (tryMic && device.empty()) ? kMicrophoneRetry : Duration::zero();
    const EncoderJob job = encoderJob(device, micRetry, &encoder);
    if (const Duration d = untilAFreeName(job); d > Duration::zero()) {
      // The run before named a file in this very second: the encoder names
      // its first file by the second and would write over that one.
      const Wake w = signals_.waitWake(d);
      if (w == Wake::Quit) return;
      if (w == Wake::Nudge) continue;
    }
    const encoderRun run = beginRun(job);
    const Time start = run.start.wall;
    report(StateRecording, start, Time{}, !device.empty(), "");
    const RunOutcome out = encoder.runFFmpeg(*this, job);
    settleRun(encoder, run);
    clearStopReason();

    if (out.error.is(errStalled)) {
      ++stalls;
      logf("gravação parou: {}", out.error.message());
      if (const std::optional<Wake> d = waitForUsersDesktop()) {
        if (*d == Wake::Quit) return;
        stalls = 0;
        backoff = kFirstBackoff;
        continue;
      }
      report(StateRetrying, Time{}, Time{}, false, "(o vídeo parou de crescer, tentando de novo)");
      if (!wait(stallWait(stalls))) return;
      continue;
    }
    if (out.stoppedOnRequest) {
      if (micRetry > Duration::zero()) micFailures = 0;
      backoff = kFirstBackoff;
      stalls = 0;
      continue;
    }
    logf("gravação parou: {}", out.error ? out.error.message() : std::string("<nil>"));
    stalls = 0;
    if (!device.empty() && microphoneRefused(out.error.message())) {
      refusedMic = s.micDevice;
      logLine("o Windows não deixa usar o microfone (privacidade), gravando sem som");
      if (!toldRefusal) desktop_.showNotification(kMicrophoneRefusedTitle, kMicrophoneRefusedText);
      toldRefusal = true;
      backoff = kFirstBackoff;
      continue;
    }
    if (const std::optional<Wake> d = sessionAwayNow() ? std::nullopt : waitForUsersDesktop()) {
      if (*d == Wake::Quit) return;
      backoff = kFirstBackoff;
      continue;
    }
    const bool quick = Duration(diffNanos(clock_.now(), start)) < kQuickFailure;
    // An end that the session's going away explains is no failure, however
    // long the run was: the next run waits for the notice a moment rather
    // than start on a desktop it cannot read. For a quick failure the grace
    // is the first part of the back-off.
    const Wake w = sessionAwayNow() ? Wake::Nudge : signals_.waitWake(kAwayNoticeGrace);
    if (w == Wake::Quit) return;
    if (w == Wake::Nudge && sessionAwayNow()) continue;
    if (quick) {
      bool goOn = true;  // another change cuts the back-off short, as it always has
      if (w == Wake::Elapsed) {
        report(StateRetrying, Time{}, Time{}, false, "(a gravação falhou, tentando de novo)");
        goOn = wait(backoff - kAwayNoticeGrace);
      }
      if (!device.empty()) ++micFailures;
      backoff = std::min(backoff * 2, kMaxBackoff);
      if (!goOn) return;
    } else {
      backoff = kFirstBackoff;
    }
  }
}

std::optional<Wake> Recorder::waitForUsersDesktop() {
  if (desktop_.inputOnUsersDesktop()) return std::nullopt;
  logLine("a tela segura do Windows está na frente (UAC, Ctrl+Alt+Del ou bloqueio), esperando ela sair");
  report(StateRetrying, Time{}, Time{}, false, "(tela segura do Windows na frente)");
  for (;;) {
    const Wake w = signals_.waitWake(kDesktopRecheck);
    if (w != Wake::Elapsed) return w;
    if (desktop_.inputOnUsersDesktop()) {
      logLine("a tela segura saiu, gravando de novo");
      return Wake::Elapsed;
    }
  }
}

Duration Recorder::untilAFreeName(const EncoderJob& job) {
  const Time now = clock_.now();
  Duration longest = Duration::zero();
  for (const FileEntry& f : listRecordings(job.folder)) {
    const std::optional<RecordingName> name = parseRecordingName(f.name);
    if (!name || name->user != job.user) continue;
    // Until the second after the one it is named by; a name further ahead
    // is a clock set back, which no short wait mends.
    const Duration left = std::chrono::nanoseconds(diffNanos(name->start(), now)) + seconds(1);
    if (left > Duration::zero() && left <= seconds(1)) longest = std::max(longest, left);
  }
  return longest;
}

Recorder::encoderRun Recorder::beginRun(const EncoderJob& job) {
  encoderRun run;
  run.folder = job.folder;
  run.user = job.user;
  {
    std::lock_guard<std::mutex> lock(mu_);
    run.segment = std::chrono::minutes(settings_.SegmentMinutes);
    run.framesPerSecond = settings_.FramesPerSecond;
  }
  for (const FileEntry& f : listRecordings(job.folder)) run.before.insert(f.name);
  run.start = Moment{clock_.now(), clock_.monotonic()};
  std::lock_guard<std::mutex> lock(runMu_);
  runNow_ = std::make_shared<const encoderRun>(run);
  return run;
}

void Recorder::settleRun(EncoderRunner& encoder, const encoderRun& run) {
  const Duration end = clock_.monotonic();
  {
    std::lock_guard<std::mutex> lock(runMu_);
    runNow_.reset();
  }
  // The encoder has exited: what was written down while it still wrote its
  // files may be cut now.
  cuts_.release();
  // A look after the encoder has exited: a private window first seen after
  // this one came after the run's last frame, and one seen by it may have
  // come before.
  CheckPrivateWindows();
  if (const std::optional<Moment> cut = privacy_.cutPointFor(run.start.mono, end)) {
    cutRecordings(encoder, run, *cut);
  } else if (cuts_.any()) {
    tryPendingCuts(encoder, false);
    if (cuts_.any()) retryCutsLater(encoder, false);
  }
}

void Recorder::writeDownRunningCuts() {
  std::lock_guard<std::mutex> lock(runMu_);
  if (!runNow_) return;
  if (const std::optional<Moment> cut = privacy_.cutPointFor(runNow_->start.mono, clock_.monotonic())) {
    cuts_.hold(runCuts(*runNow_, *cut));
  }
}

void Recorder::cutRecordings(EncoderRunner& encoder, const encoderRun& run, const Moment& cutPoint) {
  logf("janela privada: a gravação é cortada onde a tela foi vista sem ela, às {}", formatClockTenths(cutPoint.wall));
  // Written down before they are tried: a crash or a file held open
  // forgets none.
  cuts_.add(runCuts(run, cutPoint));
  tryPendingCuts(encoder, false);
  if (cuts_.any()) retryCutsLater(encoder, false);
}

std::vector<PendingCut> Recorder::runCuts(const encoderRun& run, const Moment& cutPoint) {
  // The files this run wrote: this user's recordings that were not there
  // before it, in the order the encoder named them.
  std::vector<FileEntry> files;
  for (FileEntry& f : listRecordings(run.folder)) {
    if (!run.before.contains(f.name) && isRecordingOf(f.name, run.user)) files.push_back(std::move(f));
  }
  if (files.empty()) return {};
  std::sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  const Duration elapsed = cutPoint.mono - run.start.mono;
  const Duration firstFrame = firstFrameBy(run.start.wall, *recordingNamedAt(files.front().name));
  std::vector<PendingCut> cuts;
  for (size_t i = 0; i < files.size(); ++i) {
    const Duration keep = keepOfRunFile(elapsed, firstFrame, i, run.segment, run.framesPerSecond);
    // A file the next one followed within the run ended before the cut.
    if (i + 1 < files.size() && keep > run.segment + seconds(1)) continue;
    cuts.push_back(PendingCut{files[i].path, keep, false});
  }
  return cuts;
}

void Recorder::tryPendingCuts(EncoderRunner& encoder, bool again) {
  for (PendingCut& c : cuts_.claim()) {
    const std::string name(fileNameOf(c.file));
    if (!fileExists(c.file)) {
      logf("{} já não existe: nada a cortar", name);
      cuts_.settle(c, true);
      continue;
    }
    Error e = encoder.cutRecording(ffmpeg_, c.file, c.keep);
    if (e && !again) e = encoder.cutRecording(ffmpeg_, c.file, c.keep);  // a scanner holding it a moment
    if (!e) {
      if (c.keep > Duration::zero()) {
        logf("cortada {}: ficam {}", name,
             formatDuration(std::chrono::duration_cast<std::chrono::milliseconds>(c.keep).count() * 1000000));
      } else {
        logf("apagada {}: começou depois da janela privada", name);
      }
      cuts_.settle(c, true);
      continue;
    }
    // The private window's pixels must not stay in a file: without a whole
    // cut copy the recording goes, the part before the window with it.
    if (!again) logf("não cortou {}: {}", name, e.message());
    Error removed = c.keep > Duration::zero() ? encoder.cutRecording(ffmpeg_, c.file, Duration::zero()) : e;
    if (!removed) {
      logf("apagada {}: não pôde ser cortada antes da janela privada", name);
      cuts_.settle(c, true);
      continue;
    }
    if (!again) logf("não apagou {}, que tem a janela privada: {}", name, removed.message());
    if (!c.told) {
      // Once for each file: the person can free it, and it is cut then.
      logf("avisado: {} ainda tem um momento privado, o corte é tentado de novo a cada {}", name,
           formatDuration(kCutRetry.count()));
      desktop_.showNotification("Um vídeo ainda tem um momento privado",
                                "Feche o programa que está usando \"" + name +
                                    "\": o Gravador Tavu corta o vídeo assim que puder.");
      c.told = true;
    }
    cuts_.settle(c, false);
  }
}

void Recorder::retryCutsLater(EncoderRunner& encoder, bool atOnce) {
  std::lock_guard<std::mutex> owner(retryMu_);
  if (retrying_ || retryStop_) return;
  if (cutRetry_.joinable()) cutRetry_.join();  // one that has ended
  retrying_ = true;
  cutRetry_ = std::thread([this, &encoder, atOnce] {
    bool wait = !atOnce;
    for (;;) {
      if (wait) {
        std::unique_lock<std::mutex> lock(retryMu_);
        clock_.waitFor(lock, retryCv_, kCutRetry, [this] { return retryStop_; });
        if (retryStop_) {
          retrying_ = false;
          return;
        }
      }
      wait = true;
      tryPendingCuts(encoder, true);
      std::lock_guard<std::mutex> lock(retryMu_);
      // Under the lock that retryCutsLater takes: a cut that came meanwhile
      // is either seen here or starts a task of its own.
      if (retryStop_ || !cuts_.any()) {
        retrying_ = false;
        return;
      }
    }
  });
}

void Recorder::stopCutRetries() {
  {
    std::lock_guard<std::mutex> lock(retryMu_);
    retryStop_ = true;
  }
  retryCv_.notify_all();
}

}  // namespace gt
