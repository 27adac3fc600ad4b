#include <gtest/gtest.h>

#include "probes.h"

namespace gt {
namespace {

using std::chrono::milliseconds;

TEST(Probes, FractionsOfTheVirtualScreen) {
  struct Case {
    int32_t x, y, left, top, width, height;
    double fx, fy;
    bool ok;
  } cases[] = {
      {0, 0, 0, 0, 1920, 1080, 0.0, 0.0, true},
      {1919, 1079, 0, 0, 1920, 1080, 1919.0 / 1920, 1079.0 / 1080, true},
      // A second monitor left of the primary one: fractions start there.
      {-1280, 0, -1280, 0, 3200, 1080, 0.0, 0.0, true},
      {0, 540, -1280, 0, 3200, 1080, 1280.0 / 3200, 0.5, true},
      // Outside the screen the fractions are not clamped.
      {-10, 2000, 0, 0, 1000, 1000, -0.01, 2.0, true},
      {5, 5, 0, 0, 0, 1080, 0, 0, false},
      {5, 5, 0, 0, 1920, -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    const ScreenFraction f = fractionOnScreen(c.x, c.y, c.left, c.top, c.width, c.height);
    EXPECT_EQ(f.ok, c.ok) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(f.fx, c.fx) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(f.fy, c.fy) << c.x << "," << c.y;
  }
}

TEST(Probes, ProgramNamesFromImagePaths) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Google\\Chrome\\chrome.exe", "chrome"},
      {"C:\\Temp\\SETUP.EXE", "SETUP"},
      {"a.EXE.exe", "a"},
      {"C:\\x\\a.exe.EXE", "a.exe"},
      {"C:\\x\\Tool.Exe", "Tool.Exe"},
      {"C:\\x\\.exe", ""},
      {"C:\\x\\x.ex", "x.ex"},
      {"/usr/bin/notepad.exe", "notepad"},
      {"C:\\Programas\\Açúcar Editor.exe", "Açúcar Editor"},
  };
  for (const Case& c : cases) EXPECT_EQ(programName(c.path), c.name) << c.path;
}

// Readings of the input, one call of the inference each.
struct Look {
  int ms;  // monotonic time of the call
  std::optional<uint32_t> tick;
  int32_t x, y;
  bool left;
  bool cursorOk = true;
};

std::vector<int64_t> sinceEach(KeyPressInference& k, const std::vector<Look>& looks) {
  std::vector<int64_t> out;
  for (const Look& l : looks) {
    InputReading r;
    r.lastInput = l.tick;
    r.cursorOk = l.cursorOk;
    r.x = l.x;
    r.y = l.y;
    r.buttons.left = l.left;
    r.at = milliseconds(l.ms);
    out.push_back(std::chrono::duration_cast<milliseconds>(k.update(r)).count());
  }
  return out;
}

constexpr int64_t kHour = 3600 * 1000;

TEST(KeyPress, InputWithTheCursorStillIsAKeyPress) {
  KeyPressInference k;
  // The first call compares with (0, 0) and tick 0: with the cursor
  // elsewhere nothing is inferred.
  EXPECT_EQ(sinceEach(k, {{0, 100, 50, 50, false},
                          {30, 100, 50, 50, false},    // no new input
                          {60, 140, 50, 50, false},    // new input, cursor still: a key
                          {90, 140, 50, 50, false},    // nothing new
                          {120, 170, 60, 50, false},   // the mouse moved: not a key
                          {150, 200, 60, 50, false}}), // a key again
            (std::vector<int64_t>{kHour, kHour, 0, 30, 60, 0}));
}

TEST(KeyPress, TheFirstCallAtTheOriginInfersAKeyPress) {
  KeyPressInference k;
  EXPECT_EQ(sinceEach(k, {{0, 100, 0, 0, false}}), (std::vector<int64_t>{0}));
}

TEST(KeyPress, NotWhileAButtonIsDownNorWithin300Ms) {
  KeyPressInference k;
  EXPECT_EQ(sinceEach(k, {{0, 100, 50, 50, false},
                          {30, 110, 50, 50, true},    // button down: no key
                          {60, 120, 50, 50, false},   // 30 ms after the button
                          {329, 130, 50, 50, false},  // 299 ms after
                          {330, 140, 50, 50, false}}),  // 300 ms: a key
            (std::vector<int64_t>{kHour, kHour, kHour, kHour, 0}));
}

TEST(KeyPress, FailedReadsInferNothingAndStoreZeros) {
  KeyPressInference k;
  EXPECT_EQ(sinceEach(k, {{0, 100, 50, 50, false},
                          {30, std::nullopt, 50, 50, false},  // tick unread: stored as 0
                          {60, 0, 50, 50, false},             // tick 0 equals the stored 0: nothing new
                          {90, 10, 0, 0, false, false},       // cursor unread: stored (0, 0)
                          {120, 20, 0, 0, false}}),           // still at (0, 0), new input: a key
            (std::vector<int64_t>{kHour, kHour, kHour, kHour, 0}));
}

}  // namespace
}  // namespace gt
