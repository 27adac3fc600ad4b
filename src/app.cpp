#include "app.h"

#include "control.h"
#include "coverage.h"
#include "dialogs.h"
#include "disk.h"
#include "env.h"
#include "files.h"
#include "input.h"
#include "log.h"
#include "notice.h"
#include "platform.h"
#include "task.h"
#include "tray.h"

namespace gt {

namespace {
// The system allows about two seconds between its notice of a suspension and
// the sleep.
constexpr Duration kBeforeSleep = std::chrono::milliseconds(1800);
}  // namespace

std::string appDataDir() { return joinPath(getEnv("LOCALAPPDATA"), "GravadorTavu"); }

App::App(Platform& platform, Clock& clock, EncoderRunner& encoder)
    : platform_(platform), clock_(clock), encoder_(encoder) {}

App::~App() {
  // The background tasks first: they use the Recorder.
  tasks_.clear();
  // closeApp has run: the loop has ended, unless it overran the 12 s that
  // Shutdown gives it, in which case it is left to the end of the process
  // together with the Recorder it uses.
  if (loop_.joinable()) {
    if (recorder_ && recorder_->signals().doneSet()) {
      loop_.join();
    } else {
      loop_.detach();
      (void)recorder_.release();
    }
  }
  tray_.reset();
  // The Recorder lives as long as the process: while a reminder box is still
  // open its task uses it, so it is left to the end of the process then.
  if (recorder_ && recorder_->reminderOpen()) (void)recorder_.release();
  if (signalWatcher_.joinable()) {
    platform_.cancelTerminationWait();
    signalWatcher_.join();
  }
}

int App::run(const std::vector<std::string>& args) {
  const std::string first = args.size() > 1 ? args[1] : "";
  // Asks whether capturing the screen is permitted; on this platform it is.
  if (first == "--checar-permissao") return 0;
  const bool reopened = first == "--reaberto";

  if (!platform_.acquireSingleInstance()) return 0;

  const std::string dataDir = appDataDir();
  if (createDirectories(dataDir)) return 0;  // quietly: there is no log yet
  setupLog(joinPath(dataDir, "gravador.log"));
  logf("{} {} iniciando", kProductName, kVersion);

  const std::string settingsPath = joinPath(dataDir, "config.json");
  Settings settings = loadSettings(settingsPath);
  if (Error e = createDirectories(settings.Folder)) logf("não criou a pasta {}: {}", settings.Folder, e.message());

  const std::string controlPath = joinPath(dataDir, "estado.json");
  LoadedControl loaded = loadControl(controlPath);
  Control control = loaded.control;
  std::string offReason = "(desligado)";
  if (!loaded.readable) {
    logLine("estado.json ilegível, começando desligado");
    control = Control{};
    control.turnOff(clock_.now());
    if (Error e = saveControl(controlPath, control)) logf("não salvou estado.json: {}", e.message());
    offReason = "(desligado: estado.json ilegível)";
  }

  const bool noticeDue = settings.NoticeOnStart && !reopened && (control.On || !loaded.readable);
  if (noticeDue) {
    const int answer = confirmStart(platform_, startNotice(settings, platform_.monitorCount()));
    const Time now = clock_.now();
    if (answer == 0) {
      control.turnOn();
    } else if (answer == 1) {
      logLine("a pessoa escolheu não gravar agora");
      control.turnOff(now);
      control.RemindedOn = today(now);
      offReason = "(desligado: a pessoa escolheu Agora não no aviso)";
    } else {
      logLine("o aviso de abertura falhou, começando desligado");
      control.turnOff(now);
      offReason = "(desligado: o aviso de abertura falhou)";
    }
    if (Error e = saveControl(controlPath, control)) logf("não salvou estado.json: {}", e.message());
  }

  const std::string exeDir = platform_.executableDir();
  const std::string encoder = exeDir.empty() ? std::string(kEncoderName) : joinPath(exeDir, kEncoderName);

  recorder_ = std::make_unique<Recorder>(platform_, clock_, encoder, settings, settingsPath, control, controlPath,
                                         offReason);
  activity_ = newActivityLog(settings.Folder);

  signalWatcher_ = std::thread([this] { stopOnSignal(); });
  startTasks(settings);

  platform_.onSessionChange([this](SessionChange change) { sessionChanged(change); });
  platform_.runTray([this] { startTrayAndLoop(); }, [this] { closeApp("(app fechado)"); });
  return 0;
}

void App::startTasks(const Settings& settings) {
  Recorder& recorder = *recorder_;
  InputProbes& probes = platform_.probes();
  const std::string folder = settings.Folder;
  auto start = [this](std::function<void(Task&)> body) {
    tasks_.push_back(std::make_unique<Task>(clock_));
    tasks_.back()->start(std::move(body));
  };
  start([&recorder, settings](Task& t) { keepDiskInCheck(recorder, settings, t, freeBytes); });
  start([&recorder, &probes, activity = activity_](Task& t) { keepActivityLog(recorder, activity, probes, t); });
  activityTask_ = tasks_.back().get();
  start([&recorder, &probes, folder](Task& t) { keepInputLog(recorder, folder, probes, t); });
  start([&recorder, folder](Task& t) { keepCoverage(recorder, folder, t); });
}

void App::startTrayAndLoop() {
  tray_ = startTray(*recorder_, platform_, [this] { loop_ = std::thread([this] { recorder_->Run(encoder_); }); });
}

void App::closeApp(const std::string& reason) {
  std::call_once(closed_, [&] {
    // The closing line is the journal's last: its task ends first, or it
    // could still write the window that was in front while recording.
    if (activityTask_ != nullptr) activityTask_->stop();
    activity_.write(clock_, reason);
    if (recorder_) recorder_->Shutdown();
  });
}

void App::sessionChanged(SessionChange change) {
  if (!recorder_->SessionChanged(change) || change != SessionChange::Suspending) return;
  const Duration deadline = clock_.monotonic() + kBeforeSleep;
  recorder_->waitActedOn(kBeforeSleep);
  // The journal looks now rather than in its next second, which may come
  // only after the machine wakes up.
  if (activityTask_ != nullptr) activityTask_->passNow(deadline - clock_.monotonic());
}

void App::stopOnSignal() {
  if (!platform_.waitForTermination()) return;  // the process is ending by itself
  logLine("encerrado pelo sistema");
  closeApp("(app fechado pelo sistema)");
  platform_.exitProcess(0);
}

}  // namespace gt
