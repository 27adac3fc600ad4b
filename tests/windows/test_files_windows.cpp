// The recordings folder's listing against Wine's real directory search.
#include "base/win/win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "disk/disk.h"
#include "fakes.h"
#include "base/files.h"

namespace gt {
namespace {

using test::TempDir;

std::vector<std::string> listedNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const FileEntry& f : listRecordings(folder)) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Only long names count: a search pattern *.mkv would also match 8.3 short
// names, and a long name such as "aula.mkvx" gets one that ends in ".MKV".
// And only the program's names are recordings.
TEST(WindowsRecordingsListing, OnlyLongNamesEndingInMkvCount) {
  TempDir dir;
  for (const char* name : {"aula.mkvx", "video.mkv~", "x.mkv.part", "Zé 2026-03-03 10-00-00.mkv",
                           "Zé 2026-03-03 09-00-00.MKV", "CURTO.MKV"}) {
    test::writeAll(dir.file(name), std::string(100, 'v'));
  }
  ASSERT_FALSE(createDirectories(dir.file("pasta.mkv")));
  test::writeAll(joinPath(dir.file("pasta.mkv"), "dentro.mkv"), "v");
  EXPECT_EQ(listedNames(dir.path()),
            (std::vector<std::string>{"Zé 2026-03-03 09-00-00.MKV", "Zé 2026-03-03 10-00-00.mkv"}));

  // Nor are they counted against the limit or deleted: only the older of
  // the two recordings goes.
  test::LogCapture log;
  deleteOldestBeyond(dir.path(), 150);
  for (const char* name : {"aula.mkvx", "video.mkv~", "x.mkv.part", "CURTO.MKV"}) {
    EXPECT_TRUE(fileExists(dir.file(name))) << name;
  }
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(listRecordings(dir.path()).size(), 1u);
}

// A symbolic link named as a recording or a journal, to a file elsewhere,
// is a reparse point: never listed, so never followed.
TEST(WindowsRecordingsListing, LinksAreNotListed) {
  TempDir dir, elsewhere;
  test::writeAll(elsewhere.file("privado.mkv"), "mkv");
  test::writeAll(dir.file("Zé 2026-03-03 09-00-00.mkv"), "mkv");
  const std::string link = dir.file("Zé 2026-03-03 10-00-00.mkv"), journal = dir.file("Ana 2026-03-03 atividade.txt");
  ASSERT_TRUE(CreateSymbolicLinkW(win::wide(link).c_str(), win::wide(elsewhere.file("privado.mkv")).c_str(), 0))
      << win::lastError("CreateSymbolicLinkW").message();
  ASSERT_TRUE(CreateSymbolicLinkW(win::wide(journal).c_str(), win::wide(elsewhere.file("privado.mkv")).c_str(), 0));
  ASSERT_NE(GetFileAttributesW(win::wide(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(listedNames(dir.path()), (std::vector<std::string>{"Zé 2026-03-03 09-00-00.mkv"}));
  EXPECT_EQ(listFileNames(dir.path()), (std::vector<std::string>{"Zé 2026-03-03 09-00-00.mkv"}));
}

// Under Wine, removing a symbolic link removes what it points at: a write
// that removed a leftover at a fixed temporary name first deleted the file
// a link planted there led to. Nothing is removed now.
TEST(WindowsAtomicWrite, ALinkAtTheOldTemporaryNameLeavesTheOtherFileWhole) {
  TempDir dir, elsewhere;
  const std::string path = dir.file("estado.json"), other = elsewhere.file("documento.txt");
  test::writeAll(other, "do outro");
  ASSERT_TRUE(CreateSymbolicLinkW(win::wide(path + ".novo").c_str(), win::wide(other).c_str(), 0))
      << win::lastError("CreateSymbolicLinkW").message();
  ASSERT_FALSE(writeFileAtomic(path, "novo"));
  EXPECT_EQ(test::readAll(path), "novo");
  EXPECT_EQ(test::readAll(other), "do outro");
}

}  // namespace
}  // namespace gt
