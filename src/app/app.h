// Start-up in its fixed order, the background tasks, and the orderly close.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "journals/activity.h"
#include "journals/journals_task.h"
#include "base/clock.h"
#include "base/version.h"
#include "recorder/recorder.h"
#include "state/app_data.h"
#include "state/settings.h"
#include "tray/settings_window.h"

namespace gt {

class EncoderRunner;
class Platform;
class ProcessLauncher;
namespace report {
class DailyReports;
class FolderPages;
class FrameGrabber;
}  // namespace report
class Task;
class Tray;
class Eraser;
class ScreenText;

inline constexpr const char* kEncoderName = "gravador-tavu-ffmpeg.exe";

class App {
 public:
  // The encoder runner does the encoder runs of the supervision loop; the
  // launcher starts the encoder for the reports' pictures (none without it).
  App(Platform& platform, Clock& clock, EncoderRunner& encoder, ProcessLauncher* launcher = nullptr);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The program's entry after the command line was split: args[0] is the
  // program itself. Returns the exit status (0 on every end it decides).
  int run(const std::vector<std::string>& args);

  // The orderly close: stops the supervision loop, writes the reason to the
  // activity journal and waits for the loop. Runs once; a caller that comes
  // while it runs waits for it. With a limit (the time the system lets the
  // process live) the close ends within it.
  void closeApp(const std::string& reason, Duration limit = Duration::max());

  // The answer to a termination request, on the task the platform starts for
  // it: the orderly close within the system's limit, then the process ends.
  void stopOnSignal();

  // A lock, disconnect or suspension of the session, or its return. Before a
  // suspension it returns once the encoder has stopped and the journal has
  // written why, or when the time the system allows has nearly run out.
  void sessionChanged(SessionChange change);

  Recorder* recorder() { return recorder_.get(); }

 private:
  void startTasks(const Settings& settings);
  void startTrayAndLoop();
  // "--relatorio [YYYY-MM-DD] [pasta]": the report alone, without the
  // program; the exit status.
  int writeReportOnly(const std::vector<std::string>& args);
  // "--momento <link>": a moment of a recording copied and opened in the
  // default player, without the program; the exit status.
  int openMomentOnly(const std::vector<std::string>& args);
  std::string encoderPath();

  Platform& platform_;
  Clock& clock_;
  EncoderRunner& encoder_;
  ProcessLauncher* const launcher_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<report::FrameGrabber> frames_;
  std::unique_ptr<report::DailyReports> reports_;
  std::unique_ptr<report::FolderPages> pages_;  // the week and the search
  std::unique_ptr<Tray> tray_;
  JournalsJobs journalsJobs_;  // the eraser's work, on the journals' task
  std::unique_ptr<Eraser> eraser_;
  std::unique_ptr<ScreenText> screenText_;  // none without a launcher
  SettingsSource settingsSource_;  // the settings window's, as long as the tray
  std::thread loop_;  // the supervision loop
  ActivityLog activity_;
  std::once_flag closed_;
  // The journals' task, which also runs the chores (the disk keeper, the
  // coverage summary and the daily reports' watch).
  std::vector<std::unique_ptr<Task>> tasks_;
  Task* activityTask_ = nullptr;  // one of tasks_: the journals'
};

}  // namespace gt
