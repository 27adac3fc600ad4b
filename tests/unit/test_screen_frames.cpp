#include <gtest/gtest.h>

#include "text/frame_picker.h"
#include "text/gray_image.h"
#include "text/prepare.h"
#include "text/reader_words.h"
#include "text/screen_reading.h"

#include "base/files.h"
#include "base/log.h"
#include "fakes.h"

namespace gt::text {
namespace {

GrayImage filled(int w, int h, uint8_t v) {
  GrayImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), v);
  return img;
}

void rect(GrayImage& img, int x0, int y0, int x1, int y1, uint8_t v) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) img.pixels[static_cast<size_t>(y * img.width + x)] = v;
  }
}

// Strokes like a line of text: thin bars two pixels apart.
void strokes(GrayImage& img, int x0, int y0, int x1, int y1, uint8_t v) {
  for (int x = x0; x < x1; x += 4) rect(img, x, y0, x + 1, y1, v);
}

TEST(ScreenFrames, PgmStreamTakesWholePicturesInAnyPieces) {
  GrayImage a = filled(3, 2, 7), b = filled(1, 1, 200);
  a.pixels[4] = 255;
  const std::string bytes = toPgm(a) + "P5 # comentário\n1\n1 255\n" + std::string(1, '\xc8') + toPgm(a);
  for (size_t piece : {1u, 5u, 1000u}) {
    PgmStream s;
    std::vector<GrayImage> got;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      s.feed(std::string_view(bytes).substr(at, piece));
      while (auto img = s.next()) got.push_back(*img);
    }
    ASSERT_EQ(got.size(), 3u) << piece;
    EXPECT_EQ(got[0].pixels, a.pixels);
    EXPECT_EQ(got[1].pixels, b.pixels);
    EXPECT_EQ(got[2].width, 3);
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_FALSE(s.broken());
  }
  for (const char* bad : {"P6\n1 1\n255\n.", "P5\n0 1\n255\n", "P5\n1 1\n65535\n..", "P5\n9999999 1\n255\n",
                          "P5\n100000 100000\n255\n", "P5\nx 1\n255\n"}) {
    PgmStream s;
    s.feed(bad);
    EXPECT_FALSE(s.next()) << bad;
    EXPECT_TRUE(s.broken()) << bad;
  }
}

TEST(ScreenFrames, RegionsSplitByBackgroundDarkOnesInvertedAndEnlarged) {
  // A dark desktop with light text on it, a white window with dark text, and
  // an empty grey panel.
  GrayImage screen = filled(320, 160, 40);
  rect(screen, 32, 32, 192, 128, 250);
  strokes(screen, 48, 48, 160, 58, 20);
  strokes(screen, 224, 140, 300, 150, 230);
  rect(screen, 224, 16, 304, 96, 128);
  PrepareOptions thrice;
  thrice.scale = 3;
  const std::vector<Region> regions = prepareRegions(screen, thrice);
  ASSERT_EQ(regions.size(), 2u);  // the empty panel holds nothing to read
  const Region& desktop = regions[0];
  const Region& window = regions[1];
  EXPECT_TRUE(desktop.dark);
  EXPECT_EQ(desktop.width, 320);
  EXPECT_EQ(desktop.image.width, 320 * 3);
  EXPECT_EQ(desktop.image.height, 160 * 3);
  EXPECT_FALSE(window.dark);
  EXPECT_EQ(window.x, 32);
  EXPECT_EQ(window.y, 32);
  EXPECT_EQ(window.width, 160);
  EXPECT_EQ(window.height, 96);
  // The window's text is dark on light, and not in the desktop's picture,
  // where the window is painted over in the desktop's shade (inverted: light).
  EXPECT_LT(window.image.at((48 - 32) * 3 + 1, (50 - 32) * 3 + 1), 60);
  EXPECT_GT(desktop.image.at(48 * 3 + 1, 50 * 3 + 1), 190);
  // The desktop's light text turned dark.
  EXPECT_LT(desktop.image.at(224 * 3 + 1, 145 * 3 + 1), 60);
  // Enlargement keeps within its bound by lowering the scale.
  PrepareOptions small = thrice;
  small.maxOutputPixels = 320 * 160 * 4;
  EXPECT_EQ(prepareRegions(screen, small)[0].image.width, 320 * 2);
  // A frame of one shade, or none at all, gives nothing.
  EXPECT_TRUE(prepareRegions(filled(64, 64, 255)).empty());
  EXPECT_TRUE(prepareRegions(GrayImage{}).empty());
}

TEST(ScreenFrames, PickerReadsSettledFramesAfterAChangeAndAtMostOneEveryFewSeconds) {
  const GrayImage still = filled(64, 32, 255);
  GrayImage typed = still, typedMore = still, other = filled(64, 32, 30);
  rect(typed, 0, 0, 32, 8, 0);
  rect(typedMore, 0, 0, 64, 16, 0);
  GrayImage caret = still;
  rect(caret, 60, 0, 61, 8, 0);
  FramePicker picker({118});
  struct Frame {
    int second;
    const GrayImage* image;
    bool read;
  } frames[] = {
      {100, &still, false},                                                     // nothing to compare with yet
      {101, &still, true},                                                      // settled
      {102, &caret, false},                                                     // nearly the same
      {107, &still, false},     {111, &typed, true},                            // the screen changed, five seconds on
      {112, &typedMore, false},                                                 // changed again, too soon
      {115, &typedMore, false}, {116, &typedMore, true}, {118, &other, false},  // a new window, not yet settled
      {119, &other, true},   // settled: read at once, though three seconds on
      {124, &other, false},  // nothing new
  };
  for (const Frame& f : frames) EXPECT_EQ(picker.pick(f.second, *f.image), f.read) << f.second;
}

// A screen that changes every other second, with a change of window every
// 10 s, for an hour: the reads keep to the budget, spread over the hour, and
// a change of window that found it spent is read once it has come back.
TEST(ScreenFrames, PickerKeepsToItsBudgetHoweverBusyTheScreen) {
  std::vector<int> changes;
  for (int s = 10; s < 3600; s += 10) changes.push_back(s);
  FramePicker picker(changes);
  std::vector<int> reads;
  for (int s = 0; s < 3600; ++s) {
    GrayImage frame = filled(64, 32, 255);
    rect(frame, 0, 0, 64, 8 + (s / 2 % 3) * 8, static_cast<uint8_t>(s / 2 % 2 == 0 ? 0 : 120));
    if (picker.pick(s, frame)) reads.push_back(s);
  }
  EXPECT_LE(reads.size(), static_cast<size_t>(kBudgetBurst + 3600 / kBudgetSeconds));
  EXPECT_GE(reads.size(), static_cast<size_t>(3600 / kBudgetSeconds - 2)) << "the budget is spent, not wasted";
  ASSERT_FALSE(reads.empty());
  EXPECT_GE(reads.back(), 3600 - 2 * kBudgetSeconds) << "spread over the hour";
}

TEST(ScreenFrames, LineWordsLeaveOutUnsureWordsAndLinesOfSymbols) {
  LineWords line;
  line.add("Cliente:", 91);
  line.add("~~", 30);
  line.add("Padaria", 88);
  EXPECT_EQ(line.take(), "Cliente: Padaria");
  line.add("..", 95);
  line.add("|", 95);
  EXPECT_EQ(line.take(), "");
  line.add("Orçamento", 59);
  EXPECT_EQ(line.take(), "");
}

}  // namespace
}  // namespace gt::text

namespace gt::text {
namespace {

// A recording waits to be read, and the reader program is not there (an
// installation cut short, a file an antivirus took): nothing is read, no
// child starts, and the log says what is missing once, not at every look;
// once it is back and gone again, once more.
TEST(ScreenFrames, AMissingReaderReadsNothingAndIsToldOnce) {
  test::LogCapture log;
  test::TempDir dir;
  test::FakeClock clock(test::at(2026, 3, 3, 14, 0, 0));
  test::writeRecording(dir.file("ana 2026-03-03 13-00-00.mkv"), test::at(2026, 3, 3, 13, 10, 0));
  test::writeAll(dir.file("ffmpeg.exe"), "");
  const ReadingPlaces places{dir.path(), "ana", dir.file("ffmpeg.exe"), dir.file("leitor.exe"), dir.path(),
                             dir.file("texto lido.txt")};
  ScreenReading reading(clock, systemLauncher(), [&] { return places; });
  const auto keepGoing = [] { return true; };
  const std::string told = "texto da tela: nada é lido, falta " + places.reader;
  EXPECT_EQ(reading.step(keepGoing), Step::Nothing);
  EXPECT_EQ(reading.step(keepGoing), Step::Nothing);
  EXPECT_EQ(log.lines(), std::vector<std::string>{told});
  test::writeAll(places.reader, "");
  (void)reading.step(keepGoing);  // the size probe fails on this stand-in; the recording is done with
  ASSERT_FALSE(removeFile(places.reader));
  test::writeRecording(dir.file("ana 2026-03-03 13-15-00.mkv"), test::at(2026, 3, 3, 13, 20, 0));
  EXPECT_EQ(reading.step(keepGoing), Step::Nothing);
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), told), 2) << lines.size();
}

TEST(ScreenFrames, TheFrameSizeIsReadFromWhatTheEncoderSaysOfTheInput) {
  struct Case {
    const char* said;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {"Input #0, matroska,webm, from 'Z:\\\\a.mkv':\n  Duration: 00:01:00.00, start: 0.000000, bitrate: 40 kb/s\n"
       "  Stream #0:0: Video: h264 (High), yuv420p(tv, bt709, progressive), 1280x720 [SAR 1:1 DAR 16:9], 2 fps, "
       "2 tbr, 1k tbn (default)\nAt least one output file must be specified\n",
       std::make_pair(1280, 720)},
      {"    Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 800x600, 12 kb/s\n",
       std::make_pair(800, 600)},
      {"  Stream #0:0: Audio: opus, 48000 Hz, mono\n", std::nullopt},
      {"Z:\\\\a.mkv: Invalid data found when processing input\n", std::nullopt},
      {"  Stream #0:0: Video: h264, yuv420p, 99999x99999\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(videoSize(c.said), c.size) << c.said;
}

}  // namespace
}  // namespace gt::text
