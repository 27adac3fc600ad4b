// The gravador-tavu: link as the pages write it and as the program reads
// what a browser hands it: any web page can start one, so the table holds
// the hostile forms beside the good ones.
#include <gtest/gtest.h>

#include <string>

#include "recorder/moment.h"
#include "recorder/moment_link.h"

namespace gt {
namespace {

TEST(MomentLink, NamesTheRecordingEncodedAndTheSecond) {
  EXPECT_EQ(momentLink("ana 2027-01-04 09-00-00.mkv", 100), "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=100");
  EXPECT_EQ(momentLink("José 2027-01-04 09-00-00.mkv", 0),
            "gravador-tavu:Jos%C3%A9%202027-01-04%2009-00-00.mkv?t=0");
  for (const char* name : {"ana 2027-01-04 09-00-00.mkv", "José Ângelo 2026-12-31 23-59-59.mkv",
                           "a&b#c 2027-01-04 09-00-00.mkv", "x~y_z.w 2027-01-04 09-00-00.mkv"}) {
    const MomentLink back = parseMomentLink(momentLink(name, 4321));
    EXPECT_EQ(back.error, "") << name;
    EXPECT_EQ(back.recording, name);
    EXPECT_EQ(back.second, 4321);
  }
}

TEST(MomentLink, TakesOnlyARecordingsBareNameAndAPlainSecond) {
  struct Good {
    std::string link, recording;
    int64_t second;
  };
  // As written, and as a browser may hand it (scheme in capitals, spaces not
  // encoded, hex digits in small letters).
  const Good good[] = {
      {"gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=100", "ana 2027-01-04 09-00-00.mkv", 100},
      {"GRAVADOR-TAVU:ana%202027-01-04%2009-00-00.mkv?t=0", "ana 2027-01-04 09-00-00.mkv", 0},
      {"gravador-tavu:ana 2027-01-04 09-00-00.mkv?t=7", "ana 2027-01-04 09-00-00.mkv", 7},
      {"gravador-tavu:Jos%c3%a9%202027-01-04%2009-00-00.mkv?t=9999999", "José 2027-01-04 09-00-00.mkv", 9999999},
      {"gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=0042", "ana 2027-01-04 09-00-00.mkv", 42},
  };
  for (const Good& g : good) {
    const MomentLink got = parseMomentLink(g.link);
    EXPECT_EQ(got.error, "") << g.link;
    EXPECT_EQ(got.recording, g.recording) << g.link;
    EXPECT_EQ(got.second, g.second) << g.link;
  }
  const std::string big(kMaxMomentLink, 'a');
  const std::string refused[] = {
      // Paths, in every spelling.
      "gravador-tavu:..%5Cana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:..%2Fana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:../ana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:..\\ana 2027-01-04 09-00-00.mkv?t=1",
      "gravador-tavu:C%3A%5CUsers%5Cana%5Cana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:C:ana 2027-01-04 09-00-00.mkv?t=1",
      "gravador-tavu:%5C%5Cservidor%5Cpasta%5Cana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:/tmp/ana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu://ana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:..?t=1",
      "gravador-tavu:.?t=1",
      // Encoded twice: the "%" that stays is no part of a recording's name.
      "gravador-tavu:..%255Cana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:ana%2",
      "gravador-tavu:ana%zz2027-01-04%2009-00-00.mkv?t=1",
      // Another file, or another part of one.
      "gravador-tavu:ana%202027-01-04%2009-00-00.mp4?t=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.MKV?t=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv.exe?t=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv%00.exe?t=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00%00.mkv?t=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv:stream?t=1",
      "gravador-tavu:F%C3%A9rias%202019.mkv?t=1",
      "gravador-tavu:ana%20relat%C3%B3rio.html?t=1",
      "gravador-tavu:config.json?t=1",
      "gravador-tavu:%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:ana%202027-13-04%2009-00-00.mkv?t=1",
      "gravador-tavu:ana%202027-02-30%2009-00-00.mkv?t=1",
      "gravador-tavu:ana%202027-01-04%2025-00-00.mkv?t=1",
      "gravador-tavu:ana%202027-01-04_09-00-00.mkv?t=1",
      "gravador-tavu:a%3Cb%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:a%0Ab%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:a%FFb%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavu:a*%202027-01-04%2009-00-00.mkv?t=1",
      // Numbers that are not a whole second from zero on.
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=-1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=+1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1.5",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1e3",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=0x10",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=%31",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=10000000",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=99999999999999999999999999",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1 ",
      // Anything more, or less, than the name and the second.
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?s=1",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1&x=2",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1#t=2",
      "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=1/",
      "gravador-tavu:?t=1",
      "gravador-tavu:",
      "outro:ana%202027-01-04%2009-00-00.mkv?t=1",
      "gravador-tavux:ana%202027-01-04%2009-00-00.mkv?t=1",
      "ana 2027-01-04 09-00-00.mkv",
      "",
      // Too long, however well formed its end.
      "gravador-tavu:" + big + "%202027-01-04%2009-00-00.mkv?t=1",
  };
  for (const std::string& link : refused) {
    const MomentLink got = parseMomentLink(link);
    EXPECT_NE(got.error, "") << link;
    EXPECT_EQ(got.recording, "") << link;
  }
}

TEST(MomentLink, TheCopyIsNamedAfterTheRecordingAndThePosition) {
  EXPECT_EQ(momentCopyName("ana 2027-01-04 09-00-00.mkv", 100), "ana 2027-01-04 09-00-00 aos 01-40.mp4");
  EXPECT_EQ(momentCopyName("ana 2027-01-04 09-00-00.mkv", 0), "ana 2027-01-04 09-00-00 aos 00-00.mp4");
  EXPECT_EQ(momentCopyName("ana 2027-01-04 09-00-00.mkv", 3725), "ana 2027-01-04 09-00-00 aos 1-02-05.mp4");
}

}  // namespace
}  // namespace gt
