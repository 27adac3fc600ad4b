// The cuts that a private window asked for and that could not be made yet,
// most often because a player or a scanner holds the file: kept in a file of
// their own, written before each cut is tried, so that neither a restart nor
// a crash forgets one, and tried again until the file is cut or removed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"

namespace gt {

struct PendingCut {
  std::string file;   // the recording's path
  Duration keep{};    // how much of it may stay (cutRecording); zero or less: none
  bool told = false;  // the person has been told that it still holds a private moment

  bool operator==(const PendingCut&) const = default;
};

// The file's text: one cut a line, "<milliseconds kept>\t<1 when told, else
// 0>\t<path>" (no path holds a tab or a line break).
std::string formatPendingCuts(const std::vector<PendingCut>& cuts);
// The cuts of such a text; a line of another form is left out.
std::vector<PendingCut> parsePendingCuts(const std::string& text);

// The list, shared by the tasks that try the cuts: each cut is handed to one
// of them at a time.
class PendingCuts {
 public:
  // Reads the cuts left in the file at path (none when there is none).
  explicit PendingCuts(std::string path);

  // Adds cuts (one for a file already there replaces it) and writes the file.
  void add(const std::vector<PendingCut>& cuts);
  // Adds cuts of files that the encoder is still writing, as add does, but
  // hands none of them out before release: written down as soon as the
  // private window is seen, so that a crash before the run ends forgets none
  // (the file holds no "held" mark: at the next start the encoder is gone,
  // and every cut in it may be tried).
  void hold(const std::vector<PendingCut>& cuts);
  // The run has ended: the held cuts may be tried.
  void release();
  // Hands out the cuts that no task is trying now and none holds; each must
  // come back through settle.
  std::vector<PendingCut> claim();
  // A claimed cut is done (the file cut or gone) or still waits, told or not.
  void settle(const PendingCut& cut, bool done);
  // Whether any cut waits that may be tried.
  bool any();

 private:
  struct entry {
    PendingCut cut;
    bool claimed = false;
    bool held = false;
  };
  void addLocked(const std::vector<PendingCut>& cuts, bool held);
  void saveLocked();

  std::mutex mu_;
  const std::string path_;
  std::vector<entry> entries_;
};

}  // namespace gt
