#include <gtest/gtest.h>

#include "state/control.h"
#include "fakes.h"
#include "base/files.h"

namespace gt {
namespace {

using test::at;
using test::readAll;
using test::TempDir;
using test::writeAll;

TEST(ControlFile, MissingFileIsOnAndNothingIsWritten) {
  TempDir dir;
  const std::string path = dir.file("estado.json");
  LoadedControl l = loadControl(path);
  EXPECT_TRUE(l.readable);
  EXPECT_TRUE(l.control.On);
  EXPECT_FALSE(l.control.PausedUntil || l.control.OffSince);
  EXPECT_FALSE(fileExists(path));
}

TEST(ControlFile, Reading) {
  struct Case {
    std::string json;
    bool readable;
    bool on;
    bool paused;
    std::string reminded;
    bool offSince;
  } cases[] = {
      {R"({"ligado": false})", true, false, false, "", false},
      {R"({"ligado": true})", true, true, false, "", false},
      {R"({"ligado": true, "pausado_ate": "2026-03-03T15:05:00-03:00"})", true, true, true, "", false},
      {R"({"ligado": true, "pausado_ate": null})", true, true, false, "", false},
      {R"({"ligado": true, "outra": 5})", true, true, false, "", false},
      {R"({"ligado": false, "lembrete_em": "2026-03-03", "desligado_desde": "2026-03-03T09:00:00.5-03:00"})", true,
       false, false, "2026-03-03", true},
      {R"({"ligado": false, "LEMBRETE_EM": "2026-03-03"})", true, false, false, "2026-03-03", false},
      {R"({"ligado": "true"})", false, false, false, "", false},
      {R"({"ligado": 1})", false, false, false, "", false},
      {R"({"ligado": null})", false, false, false, "", false},
      {R"({"Ligado": true})", false, false, false, "", false},
      {R"({"pausado_ate": "2026-03-03T15:05:00-03:00"})", false, false, false, "", false},
      {R"({"ligado": true, "pausado_ate": "amanhã"})", false, false, false, "", false},
      {R"({"ligado": true, "pausado_ate": 5})", false, false, false, "", false},
      {R"({"ligado": false, "lembrete_em": 20260303})", false, false, false, "", false},
      {R"({"ligado": true, "LIGADO": "sim"})", false, false, false, "", false},
      {"", false, false, false, "", false},
      {"null", false, false, false, "", false},
      {"[true]", false, false, false, "", false},
      {R"({"ligado": tru)", false, false, false, "", false},
      {std::string("\xff\xfe{\x00", 4), false, false, false, "", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("estado.json");
    writeAll(path, c.json);
    LoadedControl l = loadControl(path);
    EXPECT_EQ(l.readable, c.readable) << c.json;
    if (!c.readable) {
      EXPECT_FALSE(l.control.On);
      continue;
    }
    EXPECT_EQ(l.control.On, c.on) << c.json;
    EXPECT_EQ(l.control.PausedUntil.has_value(), c.paused) << c.json;
    EXPECT_EQ(l.control.RemindedOn, c.reminded) << c.json;
    EXPECT_EQ(l.control.OffSince.has_value(), c.offSince) << c.json;
  }
}

TEST(ControlFile, WritingIsByteExact) {
  TempDir dir;
  const std::string path = dir.file("estado.json");
  Control c;
  c.turnOn();
  ASSERT_FALSE(saveControl(path, c));
  EXPECT_EQ(readAll(path), "{\n  \"ligado\": true\n}");

  c.PausedUntil = at(2026, 3, 3, 15, 5, 0);
  ASSERT_FALSE(saveControl(path, c));
  EXPECT_EQ(readAll(path), "{\n  \"ligado\": true,\n  \"pausado_ate\": \"2026-03-03T15:05:00-03:00\"\n}");

  c.turnOff(addNanos(at(2026, 3, 3, 9, 30, 0), 250000000));
  c.RemindedOn = "2026-03-03";
  ASSERT_FALSE(saveControl(path, c));
  EXPECT_EQ(readAll(path),
            "{\n  \"ligado\": false,\n  \"lembrete_em\": \"2026-03-03\",\n"
            "  \"desligado_desde\": \"2026-03-03T09:30:00.25-03:00\"\n}");
  LoadedControl back = loadControl(path);
  ASSERT_TRUE(back.readable);
  EXPECT_TRUE(sameInstant(*back.control.OffSince, *c.OffSince));
  EXPECT_FALSE(fileExists(path + ".novo"));
}

TEST(ControlFile, AYearThatCannotBeWrittenLeavesTheFile) {
  TempDir dir;
  const std::string path = dir.file("estado.json");
  writeAll(path, "{\n  \"ligado\": true\n}");
  Control c;
  c.turnOff(localTime(-70000000000LL));
  EXPECT_TRUE(saveControl(path, c));
  EXPECT_EQ(readAll(path), "{\n  \"ligado\": true\n}");
  EXPECT_FALSE(fileExists(path + ".novo"));
}

TEST(ControlFile, Operations) {
  const Time now = at(2026, 3, 3, 14, 0, 0);
  Control c;
  c.RemindedOn = "2026-03-02";
  c.turnOff(now);
  EXPECT_FALSE(c.On);
  EXPECT_TRUE(sameInstant(*c.OffSince, now));
  EXPECT_EQ(c.RemindedOn, "2026-03-02");
  c.PausedUntil = addSeconds(now, 60);
  c.turnOn();
  EXPECT_TRUE(c.On);
  EXPECT_FALSE(c.PausedUntil || c.OffSince);
  EXPECT_EQ(c.RemindedOn, "2026-03-02");
}

}  // namespace
}  // namespace gt
