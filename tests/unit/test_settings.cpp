#include <gtest/gtest.h>

#include <functional>

#include "base/env.h"
#include "fakes.h"
#include "base/files.h"
#include "state/json.h"
#include "state/settings.h"

namespace gt {
namespace {

using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

const std::string kInvalidPrefix = "config.json inválido, usando o padrão sem regravar: ";

bool loggedInvalid(LogCapture& log) {
  for (const auto& l : log.lines()) {
    if (l.rfind(kInvalidPrefix, 0) == 0 && l.size() > kInvalidPrefix.size()) return true;
  }
  return false;
}

TEST(Settings, MissingFileIsCreatedWithTheDefaults) {
  TempDir dir;
  LogCapture log;
  const std::string path = dir.file("config.json");
  Settings s = loadSettings(path);
  EXPECT_EQ(s, defaultSettings());
  EXPECT_EQ(s.Folder, joinPath(getEnv("USERPROFILE"), "Gravador Tavu"));
  EXPECT_EQ(readAll(path), "{\n  \"pasta\": " + jsonString(s.Folder) +
                               ",\n  \"limite_gb\": 20,\n  \"quadros_por_segundo\": 2,\n"
                               "  \"minutos_por_arquivo\": 15,\n  \"microfone\": false,\n"
                               "  \"avisar_ao_abrir\": true,\n  \"parar_sem_uso_minutos\": 5,\n"
                               "  \"programas_privados\": [],\n  \"titulos_privados\": [],\n"
                               "  \"esconder_janelas_anonimas\": true,\n  \"microfone_dispositivo\": \"\",\n"
                               "  \"ler_texto_da_tela\": true\n}");
  EXPECT_TRUE(log.lines().empty());
}

TEST(Settings, EncodingIsByteExact) {
  Settings s = defaultSettings();
  s.Folder = "C:\\Users\\Zé <Tavu> & \"Cia\"\n";
  s.LimitGB = 2.5;
  s.Microphone = true;
  EXPECT_EQ(encodeSettings(s),
            "{\n  \"pasta\": \"C:\\\\Users\\\\Zé \\u003cTavu\\u003e \\u0026 \\\"Cia\\\"\\n\",\n"
            "  \"limite_gb\": 2.5,\n  \"quadros_por_segundo\": 2,\n  \"minutos_por_arquivo\": 15,\n"
            "  \"microfone\": true,\n  \"avisar_ao_abrir\": true,\n  \"parar_sem_uso_minutos\": 5,\n"
            "  \"programas_privados\": [],\n  \"titulos_privados\": [],\n  \"esconder_janelas_anonimas\": true,\n"
            "  \"microfone_dispositivo\": \"\",\n  \"ler_texto_da_tela\": true\n}");
  s.PrivatePrograms = {"KeePass.exe", "Banco <PJ>.exe"};
  s.PrivateTitles = {"Extrato"};
  s.HidePrivateBrowsing = false;
  s.MicrophoneDevice = "Microfone (Realtek® Audio)";
  s.ReadScreenText = false;
  const std::string bytes = encodeSettings(s);
  EXPECT_NE(bytes.find("  \"programas_privados\": [\n    \"KeePass.exe\",\n    \"Banco \\u003cPJ\\u003e.exe\"\n  ],\n"
                       "  \"titulos_privados\": [\n    \"Extrato\"\n  ],\n  \"esconder_janelas_anonimas\": false,\n"
                       "  \"microfone_dispositivo\": \"Microfone (Realtek® Audio)\",\n  \"ler_texto_da_tela\": false\n}"),
            std::string::npos)
      << bytes;
  Settings back = defaultSettings();
  ASSERT_FALSE(decodeSettings(bytes, back));
  EXPECT_EQ(back, s);
}

// The members added later cost only themselves when their value is bad:
// logged, and their default used, while the rest of the file holds.
TEST(Settings, ABadValueOfALaterMemberIsLoggedAndDefaultedAlone) {
  struct Case {
    std::string json;
    bool hide = true;
    std::string device;
    bool logged = true;
  };
  const Case cases[] = {
      {R"({"esconder_janelas_anonimas": "não", "quadros_por_segundo": 4})", true, "", true},
      {R"({"microfone_dispositivo": 7, "quadros_por_segundo": 4})", true, "", true},
      {"{\"microfone_dispositivo\": \"a\\u0000b\", \"quadros_por_segundo\": 4}", true, "", true},
      {R"({"esconder_janelas_anonimas": false, "microfone_dispositivo": "Mic", "quadros_por_segundo": 4})", false,
       "Mic", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.file("config.json");
    writeAll(path, c.json);
    const Settings s = loadSettings(path);
    EXPECT_EQ(s.FramesPerSecond, 4) << c.json;
    EXPECT_EQ(s.HidePrivateBrowsing, c.hide) << c.json;
    EXPECT_EQ(s.MicrophoneDevice, c.device) << c.json;
    EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.json;
    if (c.logged && !log.lines().empty()) {
      EXPECT_EQ(log.lines()[0].rfind("config.json: valor de ", 0), 0u) << log.lines()[0];
    }
    EXPECT_EQ(readAll(path), c.json);
  }
}

// The private-window rules the person wrote: a wrong item costs that item
// alone and is said, a text where a list belongs is a list of one, and rules
// that cannot be read at all are said to be so (recording then stops), also
// when the file is broken elsewhere.
TEST(Settings, ThePrivateRulesKeepEveryItemThatCanBeReadAndSayWhatCannot) {
  struct Case {
    std::string json;
    std::vector<std::string> programs, titles;
    std::string unreadable;  // the start of it; empty: the rules were read
    std::vector<std::string> skipped;
    int64_t framesPerSecond = 4;
  };
  const std::string item2 = "o item 2 de \"programas_privados\" não é um texto entre aspas";
  const Case cases[] = {
      {R"({"programas_privados": "KeePass.exe", "quadros_por_segundo": 4})", {"KeePass.exe"}, {}, "", {}},
      {R"({"programas_privados": ["a.exe", 3, "b.exe"], "quadros_por_segundo": 4})", {"a.exe", "b.exe"}, {}, "",
       {item2}},
      {R"({"programas_privados": ["a.exe", ["b"], null, {"c": 1}], "quadros_por_segundo": 4})",
       {"a.exe"}, {}, "",
       {item2, "o item 3 de \"programas_privados\" não é um texto entre aspas",
        "o item 4 de \"programas_privados\" não é um texto entre aspas"}},
      {R"({"titulos_privados": {"x": "y"}, "programas_privados": ["a.exe"], "quadros_por_segundo": 4})",
       {"a.exe"}, {}, "valor de \"titulos_privados\" é objeto", {}},
      {R"({"programas_privados": 5, "quadros_por_segundo": 4})", {}, {}, "valor de \"programas_privados\" é número",
       {}},
      // Good values, and blank entries dropped: an empty text would make
      // every window private.
      {R"({"Programas_Privados": ["KeePass.exe", "", "  "], "titulos_privados": ["Extrato", ""],
          "quadros_por_segundo": 4})",
       {"KeePass.exe"}, {"Extrato"}, "", {}},
      {R"({"titulos_privados": null, "quadros_por_segundo": 4})", {}, {}, "", {}},
      // Given twice, the later value counts.
      {R"({"titulos_privados": 5, "titulos_privados": ["Extrato"], "quadros_por_segundo": 4})", {}, {"Extrato"}, "",
       {}},
      {R"({"programas_privados": ["a.exe", 1], "programas_privados": 5, "quadros_por_segundo": 4})", {}, {},
       "valor de \"programas_privados\" é número", {}},
      // Another member broken: the rest are defaults, the rules hold.
      {R"({"quadros_por_segundo": "4", "titulos_privados": ["Extrato"], "programas_privados": ["a.exe", 1]})",
       {"a.exe"}, {"Extrato"}, "", {"o item 2 de \"programas_privados\" não é um texto entre aspas"}, 2},
      // Not JSON at all: nothing can be known of the rules.
      {R"({"titulos_privados": ["Extrato"], "quadros_por_segundo": 4)", {}, {}, "JSON inválido perto do byte", {},
       2},
      {R"(["KeePass.exe"])", {}, {}, "o documento é lista, não um objeto", {}, 2},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.file("config.json");
    writeAll(path, c.json);
    RulesReading rules;
    const Settings s = loadSettings(path, &rules);
    EXPECT_EQ(s.FramesPerSecond, c.framesPerSecond) << c.json;
    EXPECT_EQ(s.PrivatePrograms, c.programs) << c.json;
    EXPECT_EQ(s.PrivateTitles, c.titles) << c.json;
    EXPECT_EQ(rules.skipped, c.skipped) << c.json;
    if (c.unreadable.empty()) {
      EXPECT_EQ(rules.unreadable, "") << c.json;
    } else {
      EXPECT_EQ(rules.unreadable.rfind(c.unreadable, 0), 0u) << rules.unreadable;
      EXPECT_TRUE(log.contains("regras de privacidade ilegíveis em config.json, parado até o arquivo ser corrigido: " +
                               rules.unreadable))
          << ::testing::PrintToString(log.lines());
    }
    // Never in silence: each item left out has its line.
    for (const std::string& item : c.skipped) {
      EXPECT_TRUE(log.contains("config.json: " + item + "; essa regra fica de fora")) << c.json;
    }
    EXPECT_EQ(readSettingsFile(path).rules, rules) << c.json;
    EXPECT_EQ(readAll(path), c.json);
  }
}

TEST(Settings, RepairsEachFieldOnItsOwnAndLeavesTheFile) {
  struct Case {
    std::string json;
    Settings want;
  };
  auto with = [](auto change) {
    Settings s = defaultSettings();
    change(s);
    return s;
  };
  const Case cases[] = {
      {R"({"quadros_por_segundo": 0})", with([](Settings&) {})},
      {R"({"limite_gb": -1})", with([](Settings&) {})},
      {R"({"limite_gb": 0})", with([](Settings&) {})},
      {R"({"limite_gb": 0.5})", with([](Settings& s) { s.LimitGB = 0.5; })},
      {R"({"minutos_por_arquivo": 60})", with([](Settings& s) { s.SegmentMinutes = 60; })},
      {R"({"minutos_por_arquivo": 61})", with([](Settings&) {})},
      {R"({"quadros_por_segundo": 10})", with([](Settings& s) { s.FramesPerSecond = 10; })},
      {R"({"quadros_por_segundo": 11})", with([](Settings&) {})},
      {R"({"parar_sem_uso_minutos": 0})", with([](Settings& s) { s.IdleMinutes = 0; })},
      {R"({"parar_sem_uso_minutos": -1})", with([](Settings&) {})},
      {R"({"parar_sem_uso_minutos": 121})", with([](Settings&) {})},
      {R"({"pasta": ""})", with([](Settings&) {})},
      {R"({"Pasta": "D:\\Vídeos"})", with([](Settings& s) { s.Folder = "D:\\Vídeos"; })},
      {R"({"PASTA": "a", "pasta": "b"})", with([](Settings& s) { s.Folder = "b"; })},
      {R"({"pasta": "b", "PASTA": "a"})", with([](Settings& s) { s.Folder = "a"; })},
      {R"({"pasta": "a", "pasta": "b"})", with([](Settings& s) { s.Folder = "b"; })},
      {R"({"outra": [1, {"x": 2}], "microfone": true})", with([](Settings& s) { s.Microphone = true; })},
      {R"({"microfone": null, "pasta": null})", with([](Settings&) {})},
      {"null", with([](Settings&) {})},
      {" {\"avisar_ao_abrir\": false}\r\n", with([](Settings& s) { s.NoticeOnStart = false; })},
      {"{\"pasta\": \"C:\\\\a\xff\"}", with([](Settings& s) { s.Folder = "C:\\a\xEF\xBF\xBD"; })},
      {R"({"limite_gb": 1e3})", with([](Settings& s) { s.LimitGB = 1000; })},
      {R"({"quadros_por_segundo": -0})", with([](Settings&) {})},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.file("config.json");
    writeAll(path, c.json);
    EXPECT_EQ(loadSettings(path), c.want) << c.json;
    EXPECT_TRUE(log.lines().empty()) << c.json;
    EXPECT_EQ(readAll(path), c.json) << "the file must stay as it was";
  }
}

TEST(Settings, BrokenFilesGiveAllDefaultsAndAreNeverRewritten) {
  const std::string cases[] = {
      "",
      "{\"pasta\": \"D:\\\\x\", \"quadros_por_segundo\": \"2\"}",
      "{\"pasta\": \"D:\\\\x\", \"quadros_por_segundo\": 2.5}",
      "{\"quadros_por_segundo\": 2.0}",
      "{\"quadros_por_segundo\": 1e1}",
      "{\"quadros_por_segundo\": 9223372036854775808}",
      "{\"limite_gb\": 1e400}",
      "{\"limite_gb\": \"20\"}",
      "{\"microfone\": 1}",
      "{\"avisar_ao_abrir\": \"true\"}",
      "{\"pasta\": 5}",
      "{\"pasta\": [\"a\"]}",
      "{\"pasta\": \"D:\\\\x\"",
      "{\"pasta\": \"D:\\\\x\"} {}",
      "[]",
      "\"texto\"",
      "17",
      "true",
      std::string("\x00\x01\x02\xff\xfe", 5),
      "{\"pasta\": \"a\tb\"}",
      // A NUL would cut the folder short in every Windows call.
      "{\"pasta\": \"D:\\\\Gravações\\u0000\\\\outra\"}",
      "{\"pasta\": \"\\u0000\"}",
      std::string(100000, '[') + std::string(100000, ']'),
  };
  for (const auto& json : cases) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.file("config.json");
    writeAll(path, json);
    EXPECT_EQ(loadSettings(path), defaultSettings()) << json.substr(0, 60);
    EXPECT_TRUE(loggedInvalid(log)) << json.substr(0, 60);
    EXPECT_EQ(readAll(path), json);
  }
}

// Rules that are no list stop the recording, and the log says so once: the
// file's other values are kept, so it is not called invalid, nor its values
// said to be the defaults.
TEST(Settings, RulesThatAreNoListAreLoggedAsSuchAlone) {
  TempDir dir;
  LogCapture log;
  const std::string path = dir.file("config.json");
  writeAll(path, "{\"programas_privados\": 2, \"quadros_por_segundo\": 5}");
  RulesReading rules;
  EXPECT_EQ(loadSettings(path, &rules).FramesPerSecond, 5);
  EXPECT_FALSE(rules.unreadable.empty());
  EXPECT_FALSE(loggedInvalid(log));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("regras de privacidade ilegíveis em config.json", 0), 0u) << log.lines()[0];
}

TEST(Settings, DeeplyNestedUnknownMemberIsIgnored) {
  TempDir dir;
  const std::string path = dir.file("config.json");
  const std::string json =
      "{\"x\": " + std::string(50000, '[') + std::string(50000, ']') + ", \"quadros_por_segundo\": 7}";
  writeAll(path, json);
  EXPECT_EQ(loadSettings(path).FramesPerSecond, 7);
}

TEST(Settings, HugeFileIsReadWithoutHarm) {
  TempDir dir;
  LogCapture log;
  const std::string path = dir.file("config.json");
  std::string json = "{\"pasta\": \"" + std::string(50 * 1024 * 1024, 'a') + "\"}";
  writeAll(path, json);
  EXPECT_EQ(loadSettings(path).Folder.size(), 50u * 1024 * 1024);
  json.pop_back();  // truncated
  writeAll(path, json);
  EXPECT_EQ(loadSettings(path), defaultSettings());
  EXPECT_TRUE(loggedInvalid(log));
}

TEST(Settings, UnreadableFileGivesDefaultsAndStaysUntouched) {
  TempDir dir;
  LogCapture log;
  // A folder where the file should be cannot be read as a file.
  const std::string path = dir.file("config.json");
  ASSERT_FALSE(createDirectories(path));
  RulesReading rules;
  EXPECT_EQ(loadSettings(path, &rules), defaultSettings());
  // The person's rules may be in it: recording waits for it.
  EXPECT_EQ(rules.unreadable.rfind("não foi possível ler o arquivo: ", 0), 0u) << rules.unreadable;
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("regras de privacidade ilegíveis em config.json", 0), 0u);
  EXPECT_FALSE(fileSize(path + ".novo"));
}

TEST(Settings, FailedSaveIsLogged) {
  TempDir dir;
  LogCapture log;
  saveSettings(dir.file("nao-existe/config.json"), defaultSettings());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("não salvou config.json: ", 0), 0u);
}

TEST(Settings, ChangedMembersAreNamedInTheFilesOrder) {
  const Settings a = defaultSettings();
  struct Case {
    std::function<void(Settings&)> change;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {[](Settings&) {}, {}},
      {[](Settings& s) { s.LimitGB = 7.5; s.FramesPerSecond = 5; }, {"limite_gb", "quadros_por_segundo"}},
      {[](Settings& s) { s.MicrophoneDevice = "Headset"; s.Folder = "C:\\nova"; }, {"pasta", "microfone_dispositivo"}},
      {[](Settings& s) { s.PrivateTitles = {"Banco"}; s.HidePrivateBrowsing = false; s.IdleMinutes = 0; },
       {"parar_sem_uso_minutos", "titulos_privados", "esconder_janelas_anonimas"}},
      {[](Settings& s) { s.SegmentMinutes = 60; s.Microphone = true; s.NoticeOnStart = false; s.PrivatePrograms = {"x"}; },
       {"minutos_por_arquivo", "microfone", "avisar_ao_abrir", "programas_privados"}},
  };
  for (const Case& c : cases) {
    Settings b = a;
    c.change(b);
    EXPECT_EQ(changedMembers(a, b), c.keys);
  }
}

TEST(Settings, ReadingForTheWindowCreatesAndRewritesNothing) {
  TempDir dir;
  LogCapture log;
  const std::string path = dir.file("config.json");
  Settings s;
  EXPECT_TRUE(readSettings(path, s));
  EXPECT_EQ(readAll(path), "<missing>");
  writeAll(path, "{\"quadros_por_segundo\": 7, \"limite_gb\": 0}");
  ASSERT_FALSE(readSettings(path, s));
  EXPECT_EQ(s.FramesPerSecond, 7);
  EXPECT_EQ(s.LimitGB, 20);  // repaired, as at start
  writeAll(path, "{\"quadros_por_segundo\": \"7\"}");
  EXPECT_TRUE(readSettings(path, s));
  EXPECT_EQ(s.FramesPerSecond, 7);  // left as it was
  EXPECT_EQ(readAll(path), "{\"quadros_por_segundo\": \"7\"}");
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace gt
