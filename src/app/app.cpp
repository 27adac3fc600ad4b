#include "app/app.h"

#include "disk/chores.h"
#include "state/control.h"
#include "journals/coverage.h"
#include "tray/dialogs.h"
#include "tray/folder_warnings.h"
#include "disk/disk.h"
#include "base/env.h"
#include "base/files.h"
#include "journals/journals_task.h"
#include "base/log.h"
#include "tray/notice.h"
#include "app/erase.h"
#include "app/open_moment.h"
#include "app/platform.h"
#include "app/screen_text.h"
#include "report/command.h"
#include "report/daily.h"
#include "report/export.h"
#include "report/pages.h"
#include "report/search.h"
#include "report/frames.h"
#include "base/task.h"
#include "base/thread_name.h"
#include "recorder/encoder_runner.h"
#include "tray/search_window.h"
#include "tray/tray.h"

namespace gt {

namespace {
// How much longer than Shutdown's wait the supervision loop gets at the end.
constexpr Duration kLoopOverrun = std::chrono::seconds(15);
// The system allows about two seconds between its notice of a suspension and
// the sleep.
constexpr Duration kBeforeSleep = std::chrono::milliseconds(1800);
}  // namespace


App::App(Platform& platform, Clock& clock, EncoderRunner& encoder, ProcessLauncher* launcher)
    : platform_(platform), clock_(clock), encoder_(encoder), launcher_(launcher) {}

App::~App() {
  // An erase under way first: it uses the journals' task and the Recorder.
  eraser_.reset();
  screenText_.reset();
  // The background tasks next: they use the Recorder.
  tasks_.clear();
  // closeApp has run: the loop has ended, unless it overran the 12 s that
  // Shutdown gives it (a device listing may take 15 s before the encoder run
  // that then stops). It gets a while longer; a loop that still runs uses the
  // Recorder, the tray, the encoder runner and the platform, so the process
  // ends at once, before any of them is destroyed.
  if (loop_.joinable()) {
    if (!recorder_->signals().waitDone(kLoopOverrun)) {
      logLine("a gravação não terminou a tempo, encerrando");
      platform_.exitProcess(0);
    }
    loop_.join();  // only a platform of tests comes back from exitProcess
  }
  tray_.reset();
  // The Recorder lives as long as the process: while a reminder box is still
  // open its task uses it, so it is left to the end of the process then.
  if (recorder_ && recorder_->reminderOpen()) (void)recorder_.release();
  platform_.endTerminationHandling();
}

int App::run(const std::vector<std::string>& args) {
  const std::string first = args.size() > 1 ? args[1] : "";
  // Asks whether capturing the screen is permitted; on this platform it is.
  if (first == "--checar-permissao") return 0;
  const bool reopened = first == "--reaberto";
  // Beside a running copy, and without any state of its own.
  if (first == "--relatorio") return writeReportOnly(args);
  if (first == "--procurar") return report::runSearchCommand({args.begin() + 2, args.end()}, clock_);
  if (first == "--exportar") return report::runExportCommand({args.begin() + 2, args.end()}, clock_);
  if (first == "--momento") return openMomentOnly(args);

  if (!platform_.acquireSingleInstance()) return 0;

  const std::string dataDir = appDataDir();
  if (createDirectories(dataDir)) return 0;  // quietly: there is no log yet
  setupLog(joinPath(dataDir, "gravador.log"));
  logf("{} {} iniciando", kProductName, kVersion);

  const std::string settingsPath = joinPath(dataDir, "config.json");
  RulesReading rules;
  Settings settings = loadSettings(settingsPath, &rules);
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

  const std::string encoder = encoderPath();

  recorder_ = std::make_unique<Recorder>(platform_, clock_, encoder, settings, settingsPath, control, controlPath,
                                         offReason);
  recorder_->setRulesReading(std::move(rules));
  activity_ = newActivityLog(settings.Folder);
  settingsSource_ = SettingsSource{
      [this] { return recorder_->settingsInFile(); },
      [this, encoder] {
        std::vector<std::string> names;
        for (const audioDevice& d : encoder_.listMicrophones(encoder)) names.push_back(d.name);
        return names;
      },
      [this](const Settings& s) { return recorder_->ApplySettings(s); },
      [this] { return recorder_->settingsFileNotice(); },
      [](const std::string& folder) { return folderWarningText(folderFacts(folder)); }};
  if (launcher_ != nullptr) frames_ = std::make_unique<report::EncoderFrames>(encoder, *launcher_, clock_);
  reports_ =
      std::make_unique<report::DailyReports>(platform_, clock_, [this] { return recorder_->folder(); }, activity_.user,
                                             frames_.get());
  pages_ = std::make_unique<report::FolderPages>(platform_, clock_, [this] { return recorder_->folder(); },
                                                 activity_.user, [] { return askSearchText(); });

  // The tasks exist before a termination can be answered: a termination at
  // start makes its task stop the activity journal's task, which then never
  // runs.
  tasks_.push_back(std::make_unique<Task>(clock_));
  activityTask_ = tasks_[0].get();
  platform_.onTermination([this] {
    nameThisThread("gt signals");
    stopOnSignal();
  });
  // An erase cut short last time is finished before anything records.
  const std::string eraseIntent = joinPath(dataDir, "apagando.json");
  finishInterruptedErase(eraseIntent, launcher_, clock_, encoder, reports_.get());
  startTasks(settings);
  eraser_ = std::make_unique<Eraser>(*recorder_, platform_, clock_, launcher_, activity_.user, *activityTask_,
                                     journalsJobs_, reports_.get(), eraseIntent);
  if (launcher_ != nullptr) {
    screenText_ = std::make_unique<ScreenText>(*recorder_, clock_, *launcher_, platform_.executableDir(), dataDir,
                                               activity_.user);
    screenText_->start();
  }

  platform_.onSessionChange([this](SessionChange change) { sessionChanged(change); });
  // At the end of the logon Windows ends the program a few seconds after
  // telling it: the close keeps to the limit the platform then gives.
  platform_.runTray([this] { startTrayAndLoop(); },
                    [this] { closeApp("(app fechado)", platform_.terminationLimit()); });
  return 0;
}

std::string App::encoderPath() {
  const std::string exeDir = platform_.executableDir();
  return exeDir.empty() ? std::string(kEncoderName) : joinPath(exeDir, kEncoderName);
}

int App::writeReportOnly(const std::vector<std::string>& args) {
  std::unique_ptr<report::EncoderFrames> frames;
  if (launcher_ != nullptr) frames = std::make_unique<report::EncoderFrames>(encoderPath(), *launcher_, clock_);
  return report::runReportCommand(std::vector<std::string>(args.begin() + 2, args.end()), clock_, frames.get());
}

int App::openMomentOnly(const std::vector<std::string>& args) {
  // The running program's log, added to and never set aside from here.
  openLog(joinPath(appDataDir(), "gravador.log"));
  if (launcher_ == nullptr) {
    logLine("link recusado: sem como iniciar o codificador");
    return 1;
  }
  return openMoment(std::vector<std::string>(args.begin() + 2, args.end()), platform_, clock_, *launcher_,
                    encoderPath(), joinPath(appDataDir(), "config.json"));
}

void App::startTasks(const Settings& settings) {
  Recorder& recorder = *recorder_;
  InputProbes& probes = platform_.probes();
  const std::string folder = settings.Folder;
  // The chores (the disk keeper, the coverage summary and the daily reports'
  // watch) run between the journals' passes and looks, on the same task:
  // each thread costs memory.
  tasks_[0]->start(
      [&recorder, &probes, activity = activity_, settings, folder, reports = reports_.get(),
       jobs = &journalsJobs_, pages = pages_.get()](Task& t) {
        Chores chores(t);
        keepDiskInCheck(chores, recorder, freeBytes);
        keepCoverage(chores, recorder, folder);
        reports->keep(chores);
        pages->keep(chores);
        keepJournals(recorder, activity, folder, probes, t, &chores, jobs);
      },
      "gt journals");
}

void App::startTrayAndLoop() {
  tray_ = startTray(
      *recorder_, platform_, platform_.tray(),
      [this] {
        loop_ = std::thread([this] {
          nameThisThread("gt supervision");
          recorder_->Run(encoder_);
        });
      },
      [reports = reports_.get()] { reports->showToday(); },
      [eraser = eraser_.get()](EraseChoice choice) { eraser->request(choice); },
      [this] { platform_.showSettings(settingsSource_); },
      DayPages{[pages = pages_.get()] { pages->showWeek(); }, [pages = pages_.get()] { pages->search(); }});
}

void App::closeApp(const std::string& reason, Duration limit) {
  std::call_once(closed_, [&] {
    const Duration start = clock_.monotonic();
    // The reading of the screen's text ends at once: its reader and decoder
    // are killed, and it goes on from the same frame next time.
    if (screenText_) screenText_->stop();
    // The encoder is told first, so that it finishes its file while the rest
    // of the close goes on.
    if (recorder_) recorder_->StopLoop(limit);
    // The closing line is the journal's last: its task ends first, or it
    // could still write the window that was in front while recording.
    if (activityTask_ != nullptr) activityTask_->stop();
    // In the folder in use now: the settings window may have moved it.
    if (recorder_) activity_.folder = recorder_->folder();
    activity_.write(clock_, reason);
    if (recorder_) recorder_->Shutdown(limit);
    // After the encoder has finished its file, in what is left of the limit.
    if (reports_) {
      reports_->writeTodayAtClose(limit == Duration::max() ? limit : limit - (clock_.monotonic() - start));
    }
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
  logLine("encerrado pelo sistema");
  closeApp("(app fechado pelo sistema)", platform_.terminationLimit());
  platform_.exitProcess(0);
}

}  // namespace gt
