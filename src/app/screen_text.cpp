#include "app/screen_text.h"

#include "app/app.h"
#include "base/files.h"

namespace gt {

ScreenText::ScreenText(Recorder& recorder, Clock& clock, ProcessLauncher& launcher, const std::string& exeDir,
                       const std::string& dataDir, const std::string& user)
    : recorder_(recorder),
      work_(clock, launcher,
            [&recorder, exeDir, dataDir, user] {
              text::ReadingPlaces p;
              p.folder = recorder.folder();
              p.user = user;
              p.decoder = joinPath(exeDir, kEncoderName);
              p.reader = joinPath(exeDir, kReaderName);
              p.models = joinPath(exeDir, kModelsFolder);
              p.progressPath = joinPath(dataDir, "texto lido.txt");
              return p;
            }),
      scheduler_(*this, work_),
      task_(clock) {}

void ScreenText::start() {
  task_.start([this](Task& t) { scheduler_.run(t); }, "gt screen text");
}

text::Presence ScreenText::presence() {
  text::Presence p;
  p.readingOn = recorder_.settingsCopy().ReadScreenText;
  p.state = recorder_.CurrentState();
  p.idle = recorder_.idleTime();
  p.idleLimit = recorder_.idleLimit();
  p.power = systemPower();
  return p;
}

}  // namespace gt
