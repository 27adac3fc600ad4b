// The reading of the screen's text in the running program: a task of its
// own, idle while the person works, that reads the recordings through the
// reader program beside the recorder (gravador-tavu-leitor.exe and its
// "modelos" folder) while they are away.
#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/task.h"
#include "recorder/child_process.h"
#include "recorder/recorder.h"
#include "text/reading_schedule.h"
#include "text/screen_reading.h"

namespace gt {

inline constexpr const char* kReaderName = "gravador-tavu-leitor.exe";
inline constexpr const char* kModelsFolder = "modelos";

// The power supply as the system reports it (power_windows.cpp; elsewhere
// always the mains).
text::Power systemPower();

class ScreenText final : public text::PresenceSource {
 public:
  ScreenText(Recorder& recorder, Clock& clock, ProcessLauncher& launcher, const std::string& exeDir,
             const std::string& dataDir, const std::string& user);
  ~ScreenText() override { stop(); }
  void start();
  // Stops the reading (the reader and the decoder end) and joins its task.
  void stop() { task_.stop(); }
  text::Presence presence() override;

 private:
  Recorder& recorder_;
  text::ScreenReading work_;
  text::ReadingScheduler scheduler_;
  Task task_;
};

}  // namespace gt
