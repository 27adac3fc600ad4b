#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fakes.h"
#include "base/files.h"
#include "base/recording_name.h"
#include "base/log.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace gt {
namespace {

using test::at;
using test::readAll;
using test::TempDir;
using test::writeAll;

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::u8string(folder.begin(), folder.end()))) {
    const std::u8string name = e.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever stands at another write's temporary name (one ended with its
// process, say) is left as it is: nothing is removed before a write.
TEST(Files, AtomicWriteReplacesAndLeavesAnyOtherFileAlone) {
  TempDir dir;
  const std::string path = dir.file("Gravações do Zé/estado.json");
  ASSERT_FALSE(createDirectories(parentPath(path)));
  const std::string leftover = "resto de uma escrita antiga, mais longo que o novo conteúdo";
  writeAll(path + ".novo", leftover);
  ASSERT_FALSE(writeFileAtomic(path, "novo"));
  EXPECT_EQ(readAll(path), "novo");
  ASSERT_FALSE(writeFileAtomic(path, ""));
  EXPECT_EQ(readAll(path), "");
  EXPECT_EQ(readAll(path + ".novo"), leftover);
  EXPECT_EQ(folderNames(parentPath(path)), (std::vector<std::string>{"estado.json", "estado.json.novo"}));
}

// A write ended with its process leaves its temporary file: the next whole
// write of that file removes it, and none of another file. A link at such a
// name is no temporary file of a write: it stays, and so does what it leads to.
TEST(Files, TheNextWriteRemovesTheTemporaryFilesOfKilledWrites) {
  TempDir dir;
  const std::string path = dir.file("estado.json"), other = dir.file("outro arquivo");
  writeAll(other, "do outro");
  writeAll(path + ".0123456789abcdef.novo", "meia escrita");
  writeAll(dir.file("resumo.txt.0123456789abcdef.novo"), "de outro arquivo");
#ifndef _WIN32
  std::filesystem::create_symlink(std::u8string(other.begin(), other.end()),
                                  std::u8string(path.begin(), path.end()) + u8".fedcba9876543210.novo");
#endif
  ASSERT_FALSE(writeFileAtomic(path, "novo"));
  EXPECT_EQ(readAll(other), "do outro");
  std::vector<std::string> left = {"estado.json", "outro arquivo", "resumo.txt.0123456789abcdef.novo"};
#ifndef _WIN32
  left.insert(left.begin() + 1, "estado.json.fedcba9876543210.novo");
#endif
  EXPECT_EQ(folderNames(dir.path()), left);
  const std::pair<std::string, bool> names[] = {
      {"estado.json.0123456789abcdef.novo", true}, {"estado.json.0123456789ABCDEF.novo", false},
      {"estado.json.0123456789abcde.novo", false}, {"estado.json.novo", false},
      {"xestado.json.0123456789abcdef.novo", false}, {"estado.json.0123456789abcdef.novox", false},
  };
  for (const auto& [name, temporary] : names) EXPECT_EQ(isTemporaryOf(name, "estado.json"), temporary) << name;
}

TEST(Files, TemporaryNamesAreNewAtEveryCall) {
  const std::string path = joinPath("pasta", "estado.json");
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back(temporaryPathFor(path));
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), path.size() + 1 + 16 + 5) << name;
    EXPECT_EQ(name.compare(0, path.size() + 1, path + "."), 0) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", path.size() + 1), path.size() + 17) << name;
    EXPECT_EQ(name.substr(path.size() + 17), ".novo") << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(Files, FailedRenameKeepsTheOldFileAndRemovesItsTemporary) {
  TempDir dir;
  // A non-empty folder in the way cannot be replaced by a rename.
  const std::string path = dir.file("estado.json");
  ASSERT_FALSE(createDirectories(joinPath(path, "dentro")));
  EXPECT_TRUE(writeFileAtomic(path, "conteúdo"));
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"estado.json"}));
}

// A link planted at the old fixed temporary name, to another file, is neither
// removed nor written through: the other file keeps its content.
TEST(Files, AtomicWriteNeverTouchesALinkBesideIt) {
  struct Case {
    const char* kind;
    bool symbolic;
  } cases[] = {{"hard link", false}
#ifndef _WIN32
               ,
               {"symbolic link", true}
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("estado.json"), other = dir.file("outro arquivo");
    writeAll(other, "do outro");
    const std::filesystem::path from(std::u8string(other.begin(), other.end())),
        at(std::u8string(path.begin(), path.end()) + u8".novo");
    if (c.symbolic) {
      std::filesystem::create_symlink(from, at);
    } else {
      std::filesystem::create_hard_link(from, at);
    }
    ASSERT_FALSE(writeFileAtomic(path, "novo")) << c.kind;
    EXPECT_EQ(readAll(path), "novo") << c.kind;
    EXPECT_EQ(readAll(other), "do outro") << c.kind;
    EXPECT_EQ(readAll(path + ".novo"), "do outro") << c.kind;
  }
}

TEST(Files, FailedCreateReportsAndWritesNothing) {
  TempDir dir;
  EXPECT_TRUE(writeFileAtomic(dir.file("falta/estado.json"), "x"));
  EXPECT_FALSE(fileExists(dir.file("falta")));
}

#ifndef _WIN32
// The listings take plain files only and follow no link: a link named as a
// recording or a journal, to a file elsewhere or to a folder, is not listed.
TEST(Files, ListingsFollowNoLink) {
  TempDir dir, elsewhere;
  writeAll(elsewhere.file("privado.mkv"), "mkv");
  writeAll(elsewhere.file("privado.txt"), "09:00:00\tnotepad\tA\n");
  writeAll(dir.file("Zé 2026-03-03 09-00-00.mkv"), "mkv");
  writeAll(dir.file("Zé 2026-03-03 atividade.txt"), "");
  std::filesystem::create_symlink(elsewhere.file("privado.mkv"), dir.file("Zé 2026-03-03 10-00-00.mkv"));
  std::filesystem::create_symlink(elsewhere.file("privado.txt"), dir.file("Ana 2026-03-03 atividade.txt"));
  std::filesystem::create_directory_symlink(elsewhere.path(), dir.file("pasta.mkv"));
  const std::vector<FileEntry> recordings = listRecordings(dir.path());
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0].name, "Zé 2026-03-03 09-00-00.mkv");
  std::vector<std::string> names = listFileNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Zé 2026-03-03 09-00-00.mkv", "Zé 2026-03-03 atividade.txt"}));
}

TEST(Files, FailedWriteRemovesTheTemporaryAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("estado.json");
  writeAll(path, "antigo");
  // The file size limit turns the write into a real write error.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  Error e = writeFileAtomic(path, "um conteúdo maior que o limite");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(e);
  EXPECT_EQ(readAll(path), "antigo");
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"estado.json"}));
}
#endif

TEST(Files, AppendLineAddsOneLineAtATime) {
  TempDir dir;
  const std::string path = dir.file("Zé 2026-03-03 atividade.txt");
  ASSERT_FALSE(appendLine(path, "um"));
  ASSERT_FALSE(appendLine(path, "dois\tcampos"));
  EXPECT_EQ(readAll(path), "um\ndois\tcampos\n");
  EXPECT_TRUE(appendLine(dir.file("falta/x.txt"), "três"));
}

TEST(Files, PathHelpers) {
  EXPECT_EQ(joinPath("", "GravadorTavu"), "GravadorTavu");
  EXPECT_EQ(joinPath(std::string("a") + kPathSeparator, "b"), std::string("a") + kPathSeparator + "b");
  EXPECT_EQ(parentPath(joinPath("pasta", "arquivo")), "pasta");
  EXPECT_EQ(parentPath("arquivo"), "");
}

// GetDiskFreeSpaceExW fails on a network folder without a backslash at its
// end: every folder is measured with one, and only one.
TEST(Files, FreeSpaceIsAskedOfTheFolderWithABackslashAtItsEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\\\servidor\\gravações", "\\\\servidor\\gravações\\"},
      {"\\\\servidor\\gravações\\Zé", "\\\\servidor\\gravações\\Zé\\"},
      {"\\\\servidor\\gravações\\", "\\\\servidor\\gravações\\"},
      {"\\\\?\\UNC\\servidor\\gravações", "\\\\?\\UNC\\servidor\\gravações\\"},
      {"C:\\Users\\Zé\\Gravador Tavu", "C:\\Users\\Zé\\Gravador Tavu\\"},
      {"D:\\", "D:\\"},
      {"//servidor/gravações/", "//servidor/gravações/"},
  };
  for (const auto& [folder, asked] : cases) EXPECT_EQ(folderForFreeSpace(folder), asked) << folder;
}

// Only the program's own names are recordings: a user, a day the calendar
// has and a time of day, then ".mkv" in any letter case.
TEST(Files, RecordingNamesAreTheProgramsOwn) {
  struct Case {
    const char* name;
    const char* user;  // null: not a recording
    const char* day;
    int secondOfDay;
  } cases[] = {
      {"José 2026-03-03 14-05-00.mkv", "José", "2026-03-03", 14 * 3600 + 5 * 60},
      {"ana maria 2026-03-03 00-00-59.MKV", "ana maria", "2026-03-03", 59},
      {"a 2024-02-29 23-59-59.Mkv", "a", "2024-02-29", 86399},
      {"ana 2026-03-03  14-05-00.mkv", nullptr, nullptr, 0},  // one space between day and time
      {" 2026-03-03 14-05-00.mkv", nullptr, nullptr, 0},                // no user
      {"2026-03-03 14-05-00.mkv", nullptr, nullptr, 0},
      {"ana 2026-02-29 14-05-00.mkv", nullptr, nullptr, 0},  // no such day
      {"ana 2026-03-03 24-00-00.mkv", nullptr, nullptr, 0},
      {"ana 2026-03-03 14-60-00.mkv", nullptr, nullptr, 0},
      {"ana 2026-03-03 14:05:00.mkv", nullptr, nullptr, 0},
      {"ana 2026-03-03 14-05-0x.mkv", nullptr, nullptr, 0},
      {"ana 2026-03-03 14-05-00.mkv.corte", nullptr, nullptr, 0},
      {"ana 2026-03-03 14-05-00.mkvx", nullptr, nullptr, 0},
      {"ana 2026-03-03 14-05-00.mk\u212Av", nullptr, nullptr, 0},  // the Kelvin sign is no letter k to Windows
      {"Férias 2019.mkv", nullptr, nullptr, 0},
      {"aula.MKV", nullptr, nullptr, 0},
      {".mkv", nullptr, nullptr, 0},
      {"", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::optional<RecordingName> name = parseRecordingName(c.name);
    EXPECT_EQ(isRecordingName(c.name), c.day != nullptr) << c.name;
    if (c.day == nullptr) {
      EXPECT_FALSE(name) << c.name;
      continue;
    }
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name->user, c.user) << c.name;
    EXPECT_EQ(name->day, c.day) << c.name;
    EXPECT_EQ(name->secondOfDay(), c.secondOfDay) << c.name;
  }
  EXPECT_TRUE(sameInstant(parseRecordingName("ana 2026-03-03 14-05-09.mkv")->start(), at(2026, 3, 3, 14, 5, 9)));
}

TEST(Log, SetAsideAboveTwoMebibytes) {
  struct Case {
    size_t size;
    bool setAside;
  } cases[] = {{2097152, false}, {2097153, true}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("gravador.log");
    writeAll(path + ".1", "mais antigo");
    writeAll(path, std::string(c.size, 'x'));
    setupLog(path);
    logLine("primeira linha");
    closeLog();
    if (c.setAside) {
      EXPECT_EQ(fileSize(path + ".1"), c.size);
      const std::string fresh = readAll(path);
      EXPECT_EQ(fresh.size(), 20u + std::string("primeira linha\n").size());
      EXPECT_EQ(fresh.substr(20), "primeira linha\n");
      EXPECT_EQ(fresh[4], '/');
    } else {
      EXPECT_EQ(readAll(path + ".1"), "mais antigo");
      EXPECT_EQ(fileSize(path), c.size + 20 + std::string("primeira linha\n").size());
    }
  }
}

TEST(Log, Quoted) { EXPECT_EQ(quoted("a \"b\"\n\\"), "\"a \\\"b\\\"\\n\\\\\""); }

}  // namespace
}  // namespace gt
