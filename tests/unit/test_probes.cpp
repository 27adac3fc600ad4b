#include <gtest/gtest.h>

#include "fakes.h"
#include "journals/probes.h"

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

TEST(Probes, PixelsOfAPointerThatSaysWhereItIs) {
  struct Case {
    int32_t nx, ny;
    bool wholeDesktop;
    int32_t x, y;
  } cases[] = {
      // A second monitor of 1280x1024 left of a primary one of 1920x1080.
      {0, 0, true, -1280, 0},
      {65535, 65535, true, 1919, 1079},
      {32768, 32768, true, 320, 540},
      // Across the primary monitor only.
      {0, 0, false, 0, 0},
      {65535, 65535, false, 1919, 1079},
      {32768, 16384, false, 960, 270},
  };
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    absolutePixel(c.nx, c.ny, c.wholeDesktop, -1280, 0, 3200, 1080, 1920, 1080, x, y);
    EXPECT_EQ(x, c.x) << c.nx << "," << c.ny << " " << c.wholeDesktop;
    EXPECT_EQ(y, c.y) << c.nx << "," << c.ny << " " << c.wholeDesktop;
  }
}

TEST(Probes, ProgramNamesFromImagePaths) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Google\\Chrome\\chrome.exe", "chrome"},
      {"C:\\Temp\\SETUP.EXE", "SETUP"},
      // One extension, in any letter case: the journal adds ".exe" back to
      // compare with the rules.
      {"a.EXE.exe", "a.EXE"},
      {"C:\\x\\a.exe.EXE", "a.exe"},
      {"C:\\x\\Tool.Exe", "Tool"},
      {"C:\\x\\KeePass.eXE", "KeePass"},
      {"C:\\x\\.exe", ""},
      {"C:\\x\\x.ex", "x.ex"},
      {"/usr/bin/notepad.exe", "notepad"},
      {"C:\\Programas\\Açúcar Editor.exe", "Açúcar Editor"},
  };
  for (const Case& c : cases) EXPECT_EQ(programName(c.path), c.name) << c.path;
}

// Looks of the inference: at ms, the last input tick (unread: nullopt) that
// came age ms before, and the cursor.
struct Look {
  int ms;
  std::optional<uint32_t> tick;
  int age;
  int32_t x, y;
  bool cursorOk = true;
};

// The last inferred key press after each look, as ms; -1 when none yet.
std::vector<int64_t> keysAfter(KeyPressInference& k, test::FakeProbes& probes, const std::vector<Look>& looks) {
  std::vector<int64_t> out;
  for (const Look& l : looks) {
    probes.setCursorPosition(CursorPosition{l.x, l.y, l.cursorOk});
    LastInput input;
    if (l.tick) input = LastInput{*l.tick, true, milliseconds(l.age)};
    k.look(milliseconds(l.ms), input, probes);
    const auto key = k.lastKeyPress();
    out.push_back(key ? std::chrono::duration_cast<milliseconds>(*key).count() : -1);
  }
  return out;
}

TEST(KeyPress, InputWithTheCursorStillIsAKeyPressAtItsOwnTime) {
  test::FakeProbes probes;
  KeyPressInference k;
  // The first look compares with (0, 0) and tick 0: with the cursor
  // elsewhere nothing is inferred.
  EXPECT_EQ(keysAfter(k, probes,
                      {{0, 100, 0, 50, 50},
                       {250, 100, 0, 50, 50},     // no new input
                       {500, 140, 90, 50, 50},    // new input, cursor still: a key 90 ms ago
                       {750, 140, 0, 50, 50},     // nothing new
                       {1000, 170, 10, 60, 50},   // the mouse moved: not a key
                       {1250, 200, 0, 60, 50}}),  // a key again
            (std::vector<int64_t>{-1, -1, 410, 410, 410, 1250}));
}

// One look with the mouse's movements as events (Raw Input), at ms, the tick
// having moved age ms before; the last inferred key press as ms, -1 when none.
int64_t keyAfterRawLook(KeyPressInference& k, test::FakeProbes& probes, int ms, uint32_t tick, int age) {
  k.look(milliseconds(ms), LastInput{tick, true, milliseconds(age)}, probes, true);
  const auto key = k.lastKeyPress();
  return key ? std::chrono::duration_cast<milliseconds>(*key).count() : int64_t{-1};
}

// With the mouse's movements as events (Raw Input), the cursor is never
// read: a movement is told by its event.
TEST(KeyPress, WithMovementsAsEventsTheCursorIsNotRead) {
  test::FakeProbes probes;
  KeyPressInference k;
  auto look = [&](int ms, uint32_t tick, int age) { return keyAfterRawLook(k, probes, ms, tick, age); };
  EXPECT_EQ(look(0, 100, 300), -300);  // input with no event of the mouse: a key
  k.mouse(MouseEvent{MouseEvent::other, MouseButton::left, {}, {}}, milliseconds(480));
  EXPECT_EQ(look(500, 110, 20), -300);  // the movement's own input: no key
  k.mouse(MouseEvent{MouseEvent::other, MouseButton::left, {}, {}}, milliseconds(900));
  EXPECT_EQ(look(1000, 120, 60), -300);   // 40 ms after the movement: still the mouse's
  EXPECT_EQ(look(1250, 130, 100), 1150);  // a key 250 ms after the movement
  EXPECT_EQ(probes.cursorReads(), 0);
}

TEST(KeyPress, TheFirstLookAtTheOriginInfersAKeyPress) {
  test::FakeProbes probes;
  KeyPressInference k;
  EXPECT_EQ(keysAfter(k, probes, {{0, 100, 0, 0, 0}}), (std::vector<int64_t>{0}));
}

TEST(KeyPress, NotWhileAButtonIsDownNorWithin300MsOfItsRelease) {
  test::FakeProbes probes;
  KeyPressInference k;
  keysAfter(k, probes, {{0, 100, 0, 50, 50}});
  k.mouse(MouseEvent{MouseEvent::press, MouseButton::right, {}, {}}, milliseconds(100));
  EXPECT_EQ(keysAfter(k, probes, {{250, 110, 0, 50, 50}}), (std::vector<int64_t>{-1}));  // held
  k.mouse(MouseEvent{MouseEvent::release, MouseButton::right, {}, {}}, milliseconds(1000));
  EXPECT_EQ(keysAfter(k, probes,
                      {{1250, 120, 0, 50, 50},      // 250 ms after the release
                       {1500, 130, 201, 50, 50},    // input 299 ms after
                       {1750, 140, 450, 50, 50}}),  // input 300 ms after: a key
            (std::vector<int64_t>{-1, -1, 1300}));
}

TEST(KeyPress, AButtonLeftDownByItsEventsIsSettledByTheButtonsNow) {
  test::FakeProbes probes;
  KeyPressInference k;
  keysAfter(k, probes, {{0, 100, 0, 50, 50}});
  k.mouse(MouseEvent{MouseEvent::press, MouseButton::left, {}, {}}, milliseconds(10));  // its release never came
  probes.setButtons(true, false);
  EXPECT_EQ(keysAfter(k, probes, {{2000, 110, 0, 50, 50}}), (std::vector<int64_t>{-1}));
  probes.setButtons(false, false);
  EXPECT_EQ(keysAfter(k, probes, {{2250, 120, 0, 50, 50}}), (std::vector<int64_t>{2250}));
}

TEST(KeyPress, FailedReadsInferNothingAndStoreZeros) {
  test::FakeProbes probes;
  KeyPressInference k;
  EXPECT_EQ(keysAfter(k, probes,
                      {{0, 100, 0, 50, 50},
                       {250, std::nullopt, 0, 50, 50},  // tick unread: stored as 0
                       {500, 0, 0, 50, 50},             // tick 0 equals the stored 0: nothing new
                       {750, 10, 0, 0, 0, false},       // cursor unread: stored (0, 0)
                       {1000, 20, 0, 0, 0}}),           // still at (0, 0), new input: a key
            (std::vector<int64_t>{-1, -1, -1, -1, 1000}));
}

// With Raw Input the mouse's movements come as events, but none comes from
// an elevated window in front: its movements move the tick alone. Nothing is
// inferred then, and the input seen there is not taken for a key later.
TEST(KeyPress, NoneInFrontOfAWindowThatRunsAboveUs) {
  test::FakeProbes probes;
  KeyPressInference k;
  auto look = [&](int ms, uint32_t tick, int age) { return keyAfterRawLook(k, probes, ms, tick, age); };
  probes.setForegroundAbove(true);
  EXPECT_EQ(look(0, 100, 0), -1);
  EXPECT_EQ(look(250, 110, 10), -1);
  probes.setForegroundAbove(false);
  EXPECT_EQ(look(500, 110, 260), -1);  // the same input as before: nothing new
  EXPECT_EQ(look(750, 120, 50), 700);
}

// A level we cannot read ranks above us, and so does any when ours is
// unknown: nothing is guessed then.
TEST(Probes, WhichProcessesRunAboveUs) {
  struct Case {
    std::optional<uint32_t> theirs, ours;
    bool above;
  } cases[] = {
      {0x2000, 0x2000, false},        // medium, as we are
      {0x3000, 0x2000, true},         // elevated
      {0x4000, 0x3000, true},         // a system process over an elevated copy of ours
      {0x1000, 0x2000, false},        // low: a sandboxed browser tab
      {0x2100, 0x2000, true},         // medium plus (UIAccess)
      {std::nullopt, 0x2000, true},   // its token kept from us
      {0x2000, std::nullopt, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runsAbove(c.theirs, c.ours), c.above) << c.theirs.value_or(0) << " " << c.ours.value_or(0);
  }
}

TEST(KeyPress, TheCursorIsReadOnlyWhenTheTickMoved) {
  test::FakeProbes probes;
  KeyPressInference k;
  keysAfter(k, probes, {{0, 100, 0, 50, 50}, {250, 100, 0, 50, 50}, {500, 100, 0, 50, 50}});
  EXPECT_EQ(probes.cursorReads(), 1);
  keysAfter(k, probes, {{750, 101, 0, 50, 50}});
  EXPECT_EQ(probes.cursorReads(), 2);
}

// A press reads the recorded area from the cache; a change of monitors is
// seen at the first press after the system's notice, or after a minute when
// the notice was missed.
TEST(ScreenGeometryCache, ReadsAgainAfterANoticeOrAMinute) {
  ScreenGeometryCache cache;
  int reads = 0;
  int32_t width = 1920;
  const auto read = [&] {
    ++reads;
    return ScreenGeometry{0, 0, width, 1080, 1920, 1080};
  };
  struct Step {
    uint64_t nowMs;
    uint32_t notices;
    int32_t widthNow;
    int32_t seen;
    int reads;
  };
  for (const Step& s : std::vector<Step>{{5000, 0, 1920, 1920, 1},    // the first press reads
                                         {30000, 0, 1920, 1920, 1},   // presses in between do not
                                         {31000, 0, 3840, 1920, 1},   // a monitor added, no notice yet
                                         {31500, 1, 3840, 3840, 2},   // the notice came
                                         {90000, 1, 3840, 3840, 2},
                                         {91400, 1, 1920, 3840, 2},   // a monitor removed, its notice missed
                                         {91500, 1, 1920, 1920, 3},   // a minute after the read
                                         {91600, 1, 1920, 1920, 3}}) {
    width = s.widthNow;
    EXPECT_EQ(cache.get(s.nowMs, s.notices, read).width, s.seen) << s.nowMs;
    EXPECT_EQ(reads, s.reads) << s.nowMs;
  }
}

}  // namespace
}  // namespace gt
