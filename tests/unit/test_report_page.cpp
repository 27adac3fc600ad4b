// The report's page: texts from other programs escaped and shortened,
// durations per program, and nothing on the page that could run.
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "base/base64.h"
#include "report/html.h"
#include "report/page.h"
#include "report/readback.h"

namespace gt::report {
namespace {

TEST(ReportText, EscapedForHtmlAttributesAndSvg) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Untitled - Notepad", "Untitled - Notepad"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a \"b\" 'c' & d", "a &quot;b&quot; &#39;c&#39; &amp; d"},
      {"]]><![CDATA[x", "]]&gt;&lt;![CDATA[x"},
      {"&lt;", "&amp;lt;"},
      {"São Paulo — ação", "São Paulo — ação"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape(c.in), c.out) << c.in;
}

TEST(ReportText, TidiedAndShortened) {
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      // Bidirectional controls would turn the text around: removed.
      {"fatura\u202Efdp.exe", 50, "faturafdp.exe"},
      {"\u2066a\u2069\u200Fb\u200E\u061C", 50, "ab"},
      // Control characters and bad bytes become the replacement character.
      {std::string("a\0b", 3), 50, "a\uFFFDb"},
      {"a\x1b[31mb", 50, "a\uFFFD[31mb"},
      {"a\xff"
       "b",
       50, "a\uFFFDb"},
      {"a\u0085b\uFFFEc", 50, "a\uFFFDb\uFFFDc"},
      {"com\ttab", 50, "com\ttab"},
      // Shortened by characters, never inside one.
      {"ãããã", 2, "ãã…"},
      {"abc", 3, "abc"},
      {"😀😀😀", 1, "😀…"},
  };
  for (const Case& c : cases) EXPECT_EQ(tidy(c.in, c.max), c.out) << c.in;
  EXPECT_EQ(tidy(std::string(10000, 'x'), 120), std::string(120, 'x') + "…");
}

TEST(ReportText, RelativeLinksAndBase64) {
  EXPECT_EQ(relativeLink("José Tavu 2026-03-03 10-00-00.mkv"), "Jos%C3%A9%20Tavu%202026-03-03%2010-00-00.mkv");
  EXPECT_EQ(relativeLink("a#b?c/d\\e:f\"g'h<i>&.mkv"), "a%23b%3Fc%2Fd%5Ce%3Af%22g%27h%3Ci%3E%26.mkv");
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64(std::string("\xff\xd8\xff", 3)), "/9j/");
}

TEST(ReportText, Durations) {
  EXPECT_EQ(formatSpan(0), "0 s");
  EXPECT_EQ(formatSpan(59), "59 s");
  EXPECT_EQ(formatSpan(60), "1 min");
  EXPECT_EQ(formatSpan(3599), "59 min");
  EXPECT_EQ(formatSpan(3600), "1 h 00 min");
  EXPECT_EQ(formatSpan(3 * 3600 + 5 * 60 + 59), "3 h 05 min");
  EXPECT_EQ(dayText("2026-03-03"), "03/03/2026");
}

// Everything between <tr data-programa="..."> and </tr>, by program.
std::map<std::string, std::string> tableRows(const std::string& page) {
  std::map<std::string, std::string> rows;
  const std::regex row("<tr data-programa=\"([^\"]*)\">(.*?)</tr>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
    rows[(*it)[1]] = (*it)[2];
  }
  return rows;
}

std::string stamp(int s) { return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60); }

// The journal as its writer makes it: "(no ar)" every 5 minutes from the
// first line on, between the given lines.
std::string withHeartbeats(const std::vector<std::pair<int, std::string>>& lines) {
  std::string out;
  int beat = lines.front().first + 300;
  for (const auto& [second, text] : lines) {
    for (; beat < second; beat += 300) out += stamp(beat) + "\t(no ar)\n";
    out += stamp(second) + "\t" + text + "\n";
  }
  return out;
}

Recording recording(const std::string& name, int start, int end, int64_t size = 0) {
  Recording r;
  r.name = name;
  r.start = start;
  r.end = end;
  r.size = size;
  return r;
}

std::string page(const std::string& activity, const std::string& input = "", const std::string& summary = "",
                 std::vector<Recording> recordings = {}, int end = kDaySeconds) {
  static DayJournals day;
  day = readDay(activity, input, summary.empty() ? std::nullopt : std::optional<std::string_view>(summary), "", end);
  PageInput in;
  in.user = "José Tavu";
  in.day = "2026-03-03";
  in.end = end;
  in.madeAt = "03/03/2026 às 18:00";
  in.journals = &day;
  in.recordings = std::move(recordings);
  return renderPage(in);
}

TEST(ReportPage, TimePerProgramWithItsMostFrequentTitles) {
  const int nine = 9 * 3600;
  const std::string activity = withHeartbeats({
      {nine, "(app aberto, versão 1.5.0)"},
      {nine + 1, "notepad\tnotas.txt - Notepad"},        // 10 min
      {nine + 601, "chrome\tCaixa de entrada - Gmail"},  // 30 min
      {nine + 2401, "notepad\tcompras.txt - Notepad"},   // 5 min
      {nine + 2701, "chrome\tNotícias"},                 // 2 min
      {nine + 2821, "notepad\tnotas.txt - Notepad"},     // 20 min
      {nine + 4021, "(pausado pela pessoa até 03/03 11:00)"},
      {nine + 5401, "(app fechado)"},
  });
  const std::string p = page(activity);
  const auto rows = tableRows(p);
  ASSERT_EQ(rows.size(), 2u) << p;
  // Sorted by time: notepad 35 min, then chrome 32 min.
  EXPECT_LT(p.find("data-programa=\"notepad\""), p.find("data-programa=\"chrome\""));
  EXPECT_NE(rows.at("notepad").find("<td class=\"n\">35 min</td><td class=\"n\">52%</td>"), std::string::npos)
      << rows.at("notepad");
  EXPECT_NE(rows.at("chrome").find("<td class=\"n\">32 min</td>"), std::string::npos) << rows.at("chrome");
  // The titles, the longest first.
  const std::string& notepad = rows.at("notepad");
  EXPECT_LT(notepad.find("notas.txt - Notepad</bdi> · 30 min"), notepad.find("compras.txt - Notepad</bdi> · 5 min"));
  EXPECT_NE(p.find("Tempo gravado com janela registrada: 1 h 07 min."), std::string::npos);
}

TEST(ReportPage, MinutesOfTheSummaryAndTheRestOfTheDay) {
  const std::string summary =
      "Resumo de 2026-03-03, em minutos\ngravando\t300\npausado\t20\ndesligado\t0\nsem uso\t15\n"
      "parado por outro motivo\t2\napp fechado ou computador desligado\t9\natualizado às 18:00\n";
  // Made at 18:00: 1080 minutes so far, 337 counted.
  const std::string p = page("", "", summary, {}, 18 * 3600);
  for (const char* item :
       {"gravando: <b>300 min</b>", "pausado: <b>20 min</b>", "desligado: <b>0 min</b>", "sem uso: <b>15 min</b>",
        "parado por outro motivo: <b>2 min</b>", "app fechado ou computador desligado: <b>743 min</b>"}) {
    EXPECT_NE(p.find(item), std::string::npos) << item;
  }
  // A day gone by has 1440 minutes.
  EXPECT_NE(page("", "", summary).find("app fechado ou computador desligado: <b>1103 min</b>"), std::string::npos);
  EXPECT_NE(page("").find("Não há resumo de minutos deste dia."), std::string::npos);
}

TEST(ReportPage, HostileTitlesCannotRunAnything) {
  const std::string evil[] = {
      "<script>alert(1)</script>",
      "\"><img src=x onerror=alert(1)>",
      "]]><script>alert(2)</script>",
      "<svg onload=alert(3)>",
      "javascript:alert(4)",
      "</title><script>alert(5)</script>",
      "<a href=\"https://exemplo.invalido/\">clique</a>",
      "\u202Egnp.exe",
      std::string(10000, 'W'),
  };
  std::string activity, input;
  int s = 9 * 3600;
  for (const std::string& title : evil) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    activity += std::string(stamp) + "\t" + title.substr(0, 40) + "\t" + title + "\n";
    activity += std::string(stamp) + "\t(" + title + ")\n";
    activity += std::string(stamp) + "\tnotepad\t" + title + "\n";
    s += 60;
  }
  const std::string p =
      page(activity, input, "", {recording("José <b> 2026-03-03 09-00-00.mkv", 9 * 3600, 9 * 3600 + 60)});
  const std::string lower = [&] {
    std::string l = p;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  }();
  EXPECT_EQ(lower.find("<script"), std::string::npos);
  EXPECT_EQ(lower.find("<img src=x"), std::string::npos);
  EXPECT_EQ(lower.find("<svg onload"), std::string::npos);
  EXPECT_EQ(lower.find("<a href=\"https"), std::string::npos);
  EXPECT_EQ(std::regex_search(lower, std::regex("<[^>]*\\son[a-z]+=")), false);
  EXPECT_EQ(p.find("\u202E"), std::string::npos);
  EXPECT_EQ(p.find(std::string(200, 'W')), std::string::npos);
  // Every link is to a file beside the page, or to a moment of one.
  const std::regex href("href=\"([^\"]*)\"");
  const std::regex fileOrMoment("[A-Za-z0-9%._~-]+\\.mkv|gravador-tavu:[A-Za-z0-9%._~-]+\\.mkv\\?t=[0-9]+");
  int links = 0;
  for (auto it = std::sregex_iterator(p.begin(), p.end(), href); it != std::sregex_iterator(); ++it, ++links) {
    EXPECT_TRUE(std::regex_match((*it)[1].str(), fileOrMoment)) << (*it)[1];
  }
  EXPECT_GT(links, 0);
  // The page says what it allows.
  EXPECT_NE(p.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                   "'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'\">"),
            std::string::npos);
  EXPECT_NE(p.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST(ReportPage, SkippedLinesAreToldAtTheFoot) {
  EXPECT_NE(page("10:00:00\tnotepad\tA\n").find("Nenhuma linha dos diários foi ignorada."), std::string::npos);
  EXPECT_NE(page("10:00:00\tnotepad\tA\nlixo\n25:61:99\ta\tb\n", "xyz\n")
                .find("3 linhas ignoradas fora do formato dos diários: atividade 2, cliques e teclado 1, resumo 0."),
            std::string::npos);
  // The hour repeated at the end of daylight saving: lines in form, told
  // apart from those out of it.
  const std::string repeated =
      page("01:50:00\tnotepad\tA\n01:59:00\tchrome\tB\n01:00:10\tnotepad\tA\n01:30:00\t(no ar)\n");
  EXPECT_NE(repeated.find("2 linhas da atividade têm hora anterior à da linha de antes (o relógio do computador "
                          "voltou, como no fim do horário de verão) e ficaram fora da linha do tempo."),
            std::string::npos);
  EXPECT_EQ(repeated.find("ignorada"), std::string::npos);
}

TEST(ReportPage, TheTimelineSpansTheHoursWithDataAndLinksTheRecordings) {
  const std::string activity = withHeartbeats({{9 * 3600 + 900, "notepad\tA"}, {11 * 3600 + 1200, "(app fechado)"}});
  const std::string p =
      page(activity, "10:00:00.0\tclique\t0.500\t0.500\n", "",
           {recording("José Tavu 2026-03-03 09-15-00.mkv", 9 * 3600 + 900, 10 * 3600 + 900, 5 << 20)});
  // From 9h to 12h.
  EXPECT_NE(p.find(">9h</text>"), std::string::npos);
  EXPECT_NE(p.find(">12h</text>"), std::string::npos);
  EXPECT_EQ(p.find(">8h</text>"), std::string::npos);
  EXPECT_EQ(p.find(">13h</text>"), std::string::npos);
  EXPECT_NE(p.find("<a href=\"Jos%C3%A9%20Tavu%202026-03-03%2009-15-00.mkv\"><rect"), std::string::npos);
  EXPECT_NE(p.find("Gravação das 09:15:00 às 10:15:00 (5,0 MB)"), std::string::npos);
  EXPECT_NE(p.find("<title>notepad — A, 09:15:00–11:20:00: ver a gravação deste momento</title>"),
            std::string::npos);
  EXPECT_NE(page("").find("Nada foi registrado neste dia."), std::string::npos);
}

// Each stretch of a window plays the recording from its start, in the
// recording that holds it (or from the start of the first one begun within
// it); a stretch no recording reaches has no link. Each picture plays its
// recording from the start, and its caption links the file.
TEST(ReportPage, StretchesAndPicturesLinkTheirMoment) {
  const std::string activity = withHeartbeats({{9 * 3600 + 600, "notepad\tA"},
                                               {9 * 3600 + 2712, "chrome\tB"},
                                               {10 * 3600 + 1800, "calc\tC"},
                                               {10 * 3600 + 2400, "(app fechado)"}});
  const std::string first = "José 2026-03-03 09-15-00.mkv", second = "José 2026-03-03 10-00-00.mkv";
  const std::string p = page(activity, "", "",
                             {recording(first, 9 * 3600 + 900, 10 * 3600, 5 << 20),
                              recording(second, 10 * 3600, 10 * 3600 + 900, 5 << 20)});
  auto stretch = [&](const std::string& title) {
    const size_t at = p.find("<title>" + title);
    if (at == std::string::npos) return std::string("<none>");
    const size_t a = p.rfind("<a ", at), close = p.rfind("</a>", at), rect = p.rfind("<rect", at);
    if (a == std::string::npos || (close != std::string::npos && close > a) || rect < a) return std::string("");
    const size_t h = p.find("href=\"", a) + 6;
    return p.substr(h, p.find('"', h) - h);
  };
  // Begun before the first recording: from its start.
  EXPECT_EQ(stretch("notepad — A, 09:10:00"), "gravador-tavu:Jos%C3%A9%202026-03-03%2009-15-00.mkv?t=0");
  EXPECT_EQ(stretch("chrome — B, 09:45:12"), "gravador-tavu:Jos%C3%A9%202026-03-03%2009-15-00.mkv?t=1812");
  EXPECT_EQ(stretch("calc — C, 10:30:00"), "");  // after the last recording's end
  EXPECT_NE(p.find("<figure><a class=\"momento\" href=\"gravador-tavu:Jos%C3%A9%202026-03-03%2010-00-00.mkv?t=0\">"),
            std::string::npos);
  EXPECT_NE(p.find("10:00:00 · 5,0 MB · <a href=\"Jos%C3%A9%202026-03-03%2010-00-00.mkv\">arquivo</a></figcaption>"),
            std::string::npos);
}

TEST(ReportPage, APageOfABusyDayStaysSmall) {
  // A window change every second for the whole day, a click every second.
  std::string activity, input;
  for (int s = 0; s < kDaySeconds; ++s) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    activity += std::string(stamp) + "\tprograma" + std::to_string(s % 50) + "\tjanela " + std::to_string(s) + "\n";
    input += std::string(stamp) + ".0\tclique\t0." + std::to_string(100 + s % 900) + "\t0.500\n";
  }
  const std::string p = page(activity, input);
  EXPECT_LT(p.size(), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace gt::report
