// The settings window's fields as the person types them: each field's text,
// whether it is valid (and if not, what is, in Portuguese, to show beside
// it), and the settings the whole form stands for. No window here: the
// Windows window and the tests share it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/settings.h"

namespace gt {

// The fields that can be typed wrong.
enum class formField { Folder, LimitGB, FramesPerSecond, SegmentMinutes, IdleMinutes };

// The microphone's choice: not recorded, the first one listed, or one by name.
struct microphoneChoice {
  bool record = false;
  std::string device;  // empty: "Automático"

  bool operator==(const microphoneChoice&) const = default;
};

struct settingsForm {
  std::string folder;
  std::string limitGB;  // a decimal comma or point
  std::string framesPerSecond;
  std::string segmentMinutes;
  std::string idleMinutes;
  microphoneChoice microphone;
  bool noticeOnStart = true;
  bool readScreenText = true;
  std::string privatePrograms;  // one per line
  std::string privateTitles;    // one per line
  bool hidePrivateBrowsing = true;
};

// The form that shows these settings.
settingsForm formFrom(const Settings& settings);

// Empty when the text is valid for the field; else what the field takes, as
// it is shown beside it ("de 1 a 10").
std::string fieldProblem(formField field, const std::string& text);

// The settings the form holds, on top of base for what the form does not
// show; nullopt while any field is invalid.
std::optional<Settings> settingsFrom(const settingsForm& form, const Settings& base);

// The limit as the form shows it: the shortest decimal form, with a comma.
std::string limitText(double limitGB);
// The lines of a text box (CR LF or LF), each trimmed, blank ones left out;
// and back, with the CR LF an edit box shows.
std::vector<std::string> formLines(const std::string& text);
std::string formText(const std::vector<std::string>& lines);

// What the window says, above its fields, of config.json as it was read:
// that recording stops because the private-window rules cannot be read, that
// the file is broken, or which rules were left out; empty when all is well.
std::string settingsFileNoticeText(const SettingsFile& file);

// The microphone list's entries and their choices, in order: "Não gravar",
// "Automático", each device listed, and a chosen device that is not listed
// now (marked so), so that saving does not lose it.
struct microphoneEntry {
  std::string label;
  microphoneChoice choice;
};
std::vector<microphoneEntry> microphoneEntries(const std::vector<std::string>& listed, const microphoneChoice& chosen);
// The entry that shows the choice.
size_t chosenEntry(const std::vector<microphoneEntry>& entries, const microphoneChoice& chosen);

}  // namespace gt
