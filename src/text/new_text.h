// What a frame adds to the text journal: the lines read in it that the
// previous frame read of the same recording did not hold, so that a document
// left on the screen is written once, and a line that scrolls back in after
// going away is written again (it was on the screen again at that moment).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace gt::text {

class NewText {
 public:
  // The lines of this frame (in their order, each once) that the previous
  // frame of the same recording lacked; this frame becomes the previous one.
  // Lines are compared by their text with runs of white space as one space.
  std::vector<std::string> take(const std::string& recording, const std::vector<std::string>& lines);
  // The next frame starts afresh (a new day, a frame that could not be read).
  void forget();

 private:
  std::string recording_;
  std::unordered_set<std::string> previous_;
};

// The line with white space runs as one space and none at the ends.
std::string squeezed(const std::string& line);

}  // namespace gt::text
