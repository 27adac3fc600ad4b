// The search across days and the export: the folding that makes the match
// blind to case and accents, the CSV's quoting and formula guard, and both
// from the files of a recordings folder.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/files.h"
#include "base/log.h"
#include "fakes.h"
#include "report/archive.h"
#include "report/export.h"
#include "report/fold.h"
#include "report/search.h"
#include "report/search_index.h"

namespace gt::report {
namespace {

using test::at;
using test::FakeClock;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

TEST(Fold, MatchesWithoutCaseAndAccentsAndMarksTheOriginal) {
  struct Case {
    const char* text;
    const char* query;
    const char* found;  // the original bytes marked; null: no match
  };
  const Case cases[] = {
      {"Orçamento 2026.xlsx - Excel", "orcamento", "Orçamento"},
      {"orcamento final", "ORÇAMENTO", "orcamento"},
      {"ÁRVORE DE NATAL", "árvore", "ÁRVORE"},
      {"Ação judicial - Contrato X", "acao jud", "Ação jud"},
      {"Straße und Weg", "strasse", "Straße"},
      {"Œuvres complètes", "oeuvres COMPLETES", "Œuvres complètes"},
      {"Łódź – relatório", "lodz", "Łódź"},
      {"cafe\xCC\x81 com leite", "café", "cafe\xCC\x81"},  // e and a combining acute
      {"Café", "cafe\xCC\x81", "Café"},
      {"ПРИВЕТ мир", "привет", "ПРИВЕТ"},
      {"ΑΘΉΝΑ", "αθηνα", "ΑΘΉΝΑ"},
      {"nota\xC2\xA0" "fiscal", "nota fiscal", "nota\xC2\xA0" "fiscal"},  // no-break space
      {"Contrato X", "contrato y", nullptr},
      {"São Paulo", "sao  paulo", nullptr},
      {"abc", "abcd", nullptr},
  };
  std::string buffer;
  for (const Case& c : cases) {
    const auto found = findFolded(c.text, searchKey(c.query));
    EXPECT_EQ(containsFolded(c.text, searchKey(c.query), buffer), c.found != nullptr) << c.text;
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.text << " / " << c.query;
      continue;
    }
    ASSERT_TRUE(found) << c.text << " / " << c.query;
    EXPECT_EQ(std::string(c.text).substr(found->begin, found->end - found->begin), c.found) << c.query;
  }
  EXPECT_EQ(searchKey("  \t "), "");
  EXPECT_EQ(searchKey("  Ação  "), "acao");
}

TEST(Csv, QuotesAsTheRfcAsksAndDisarmsFormulas) {
  const std::pair<const char*, const char*> cases[] = {
      {"notepad", "notepad"},
      {"", ""},
      {"a;b", "\"a;b\""},
      {"diz \"oi\"", "\"diz \"\"oi\"\"\""},
      {"duas\nlinhas", "\"duas\nlinhas\""},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"=1+1", "'=1+1"},
      {"+55 11 9999", "'+55 11 9999"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tcmd", "'\tcmd"},
      {"a=1", "a=1"},
      {"'citação'", "'citação'"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(csvField(in), out) << in;
}

TEST(Csv, TheArgumentsOfTheCommand) {
  EXPECT_EQ(parseExportArguments({"2026-03-01", "2026-03-31"}).error, "");
  const ExportRequest r = parseExportArguments({"2026-03-01", "2026-03-31", "D:\\Gravações"});
  EXPECT_EQ(r.from, "2026-03-01");
  EXPECT_EQ(r.to, "2026-03-31");
  EXPECT_EQ(r.folder, "D:\\Gravações");
  EXPECT_EQ(parseExportArguments({"2026-03-01"}).error, "faltam os dois dias");
  EXPECT_EQ(parseExportArguments({"2026-02-30", "2026-03-01"}).error, "dia inexistente: \"2026-02-30\"");
  EXPECT_EQ(parseExportArguments({"março", "2026-03-01"}).error, "não é um dia: \"março\"");
  EXPECT_EQ(parseExportArguments({"2026-03-02", "2026-03-01"}).error, "o primeiro dia vem depois do segundo");
  EXPECT_EQ(parseExportArguments({"2024-01-01", "2024-12-31"}).error, "");  // a leap year
  EXPECT_EQ(parseExportArguments({"2024-01-01", "2025-01-01"}).error, "são no máximo 366 dias por arquivo");
  EXPECT_EQ(parseExportArguments({"2026-03-01", "2026-03-01", "x", "y"}).error, "argumento a mais: \"y\"");
}

class AcrossDays : public ::testing::Test {
 protected:
  // The commands keep their log and the search's index in the temporary
  // folder's data folder.
  void SetUp() override {
    test::useFixedZone();
    test::setEnv("LOCALAPPDATA", dir.file("dados"));
  }
  void TearDown() override {
    closeLog();
    test::setEnv("LOCALAPPDATA", "");
  }
  std::string file(const std::string& name) { return dir.file(name); }
  void recording(const std::string& name, const Time& modified) { test::writeRecording(file(name), modified); }
  // Two days of Zé and one of Ana.
  void twoDays() {
    writeAll(file("Zé 2026-03-02 atividade.txt"),
             "09:00:00\tEXCEL\tOrçamento 2026.xlsx - Excel\n"
             "09:05:00\t(no ar)\n"
             "09:10:00\tchrome\tContrato X - Google Docs\n"
             "09:12:00\t(pausado pela pessoa até 02/03 09:30)\n"
             "09:17:00\t(no ar)\n09:22:00\t(no ar)\n09:27:00\t(no ar)\n"
             "09:30:00\tchrome\tcontrato x; versão \"final\"\n"
             "09:33:00\t(app fechado)\n");
    writeAll(file("Zé 2026-03-03 atividade.txt"),
             "08:00:00\tnotepad\t=cmd|' /C calc'!A0 <b>contrato X</b>\n"
             "08:02:30\t(app fechado)\n"
             "10:00:00\tCONTRATOS.exe\tCadastro\n"
             "10:01:00\t(app fechado)\n");
    recording("Zé 2026-03-03 07-59-00.mkv", at(2026, 3, 3, 8, 2, 30));
    recording("Zé 2026-03-02 09-05-00.mkv", at(2026, 3, 2, 9, 12));
    writeAll(file("Ana 2026-03-03 atividade.txt"), "08:00:00\tchrome\tcontrato X\n");
  }

  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 4, 12, 0)};
};

TEST_F(AcrossDays, ExportsOneRowPerStretchThatSumToTheDays) {
  twoDays();
  const Written w = writeExport(dir.path(), "Zé", "2026-03-01", "2026-03-03", clock.now());
  ASSERT_FALSE(w.error) << w.error.message();
  EXPECT_EQ(w.path, file("Zé 2026-03-01 a 2026-03-03 atividade.csv"));
  const std::string csv = readAll(w.path);
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "data;início;fim;segundos;estado;programa;título\r\n"
            "02/03/2026;09:00:00;09:10:00;600;gravando;EXCEL;Orçamento 2026.xlsx - Excel\r\n"
            "02/03/2026;09:10:00;09:12:00;120;gravando;chrome;Contrato X - Google Docs\r\n"
            "02/03/2026;09:12:00;09:30:00;1080;pausado;;(pausado pela pessoa até 02/03 09:30)\r\n"
            "02/03/2026;09:30:00;09:33:00;180;gravando;chrome;\"contrato x; versão \"\"final\"\"\"\r\n"
            "03/03/2026;08:00:00;08:02:30;150;gravando;notepad;'=cmd|' /C calc'!A0 <b>contrato X</b>\r\n"
            "03/03/2026;10:00:00;10:01:00;60;gravando;CONTRATOS.exe;Cadastro\r\n");
  // One day alone; a day without journals gives the header only.
  EXPECT_EQ(exportCsv(dir.path(), "Zé", "2026-03-03", "2026-03-03", clock.now()).find("02/03/2026"),
            std::string::npos);
  EXPECT_EQ(exportCsv(dir.path(), "Zé", "2026-03-05", "2026-03-09", clock.now()),
            "\xEF\xBB\xBF"
            "data;início;fim;segundos;estado;programa;título\r\n");
}

TEST_F(AcrossDays, FindsTitlesAndProgramsNewestFirstWithTheirRecordings) {
  twoDays();
  const SearchResults r = searchFolder(dir.path(), "Zé", "CONTRATO", clock.now());
  EXPECT_EQ(r.days, 2u);
  ASSERT_EQ(r.hits.size(), 4u);
  EXPECT_EQ(r.more, 0u);
  // The newest first, across days and within a day.
  EXPECT_EQ(r.hits[0].day, "2026-03-03");
  EXPECT_EQ(r.hits[0].program, "CONTRATOS.exe");
  EXPECT_EQ(r.hits[0].start, 10 * 3600);
  EXPECT_TRUE(r.hits[0].recording.empty());  // the recording ended at 08:02:30
  EXPECT_EQ(r.hits[1].day, "2026-03-03");
  EXPECT_EQ(r.hits[1].start, 8 * 3600);
  EXPECT_EQ(r.hits[1].end, 8 * 3600 + 150);
  EXPECT_EQ(r.hits[1].recording, "Zé 2026-03-03 07-59-00.mkv");
  EXPECT_EQ(r.hits[1].offset, 60);
  EXPECT_EQ(r.hits[2].day, "2026-03-02");
  EXPECT_EQ(r.hits[2].start, 9 * 3600 + 1800);
  EXPECT_TRUE(r.hits[2].recording.empty());
  EXPECT_EQ(r.hits[3].title, "Contrato X - Google Docs");
  // The stretch began after the recording: where it is in the file.
  EXPECT_EQ(r.hits[3].recording, "Zé 2026-03-02 09-05-00.mkv");
  EXPECT_EQ(r.hits[3].offset, 300);
  EXPECT_EQ(r.reports, (std::vector<std::string>{"2026-03-02", "2026-03-03"}));

  // Bounded: the older ones are counted.
  const SearchResults few = searchFolder(dir.path(), "Zé", "contrato", clock.now(), 1);
  ASSERT_EQ(few.hits.size(), 1u);
  EXPECT_EQ(few.hits[0].program, "CONTRATOS.exe");
  EXPECT_EQ(few.more, 3u);
  EXPECT_TRUE(searchFolder(dir.path(), "Zé", "pausado", clock.now()).hits.empty());  // reasons are no titles
  EXPECT_TRUE(searchFolder(dir.path(), "Zé", " ", clock.now()).hits.empty());
}

TEST_F(AcrossDays, TheResultsPageMarksTheMatchAndEscapesTheRest) {
  twoDays();
  const Written w = writeSearch(dir.path(), "Zé", "contrato", clock);
  ASSERT_FALSE(w.error) << w.error.message();
  EXPECT_EQ(w.path, file("Zé procura.html"));
  const std::string page = readAll(w.path);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("=cmd|&#39; /C calc&#39;!A0 &lt;b&gt;<mark>contrato</mark> X&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("<mark>CONTRATO</mark>S.exe"), std::string::npos);
  EXPECT_NE(page.find("<bdi><mark>Contrato</mark> X - Google Docs</bdi>"), std::string::npos);
  EXPECT_NE(page.find("href=\"Z%C3%A9%202026-03-03%2007-59-00.mkv\">gravação das 07:59:00</a>, "
                      "<a class=\"posicao momento\" href=\"gravador-tavu:Z%C3%A9%202026-03-03%2007-59-00.mkv?t=60\" "
                      "title=\"Ver a gravação a partir deste momento\">aos 01:00 do arquivo</a>"),
            std::string::npos);
  EXPECT_NE(page.find("href=\"Z%C3%A9%202026-03-02%20relat%C3%B3rio.html\">02/03/2026</a><small>segunda-feira"),
            std::string::npos);
  EXPECT_NE(page.find("4 resultados, em 2 dias lidos"), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
  // Every day linked has its report now.
  EXPECT_TRUE(fileExists(file("Zé 2026-03-02 relatório.html")));
  EXPECT_TRUE(fileExists(file("Zé 2026-03-03 relatório.html")));
  EXPECT_FALSE(fileExists(file("Ana 2026-03-03 relatório.html")));

  const std::string none = renderSearchPage(searchFolder(dir.path(), "Zé", "<nada>", clock.now()), "Zé", "agora");
  EXPECT_NE(none.find("Procura por “<bdi>&lt;nada&gt;</bdi>”"), std::string::npos);
  EXPECT_NE(none.find("Nenhum resultado"), std::string::npos);
}

TEST_F(AcrossDays, TextOnTheScreenComesAfterTheTitlesNewestFirst) {
  twoDays();
  const std::string longLine = "Cláusula primeira: o locatário pagará em dia todo mês o valor combinado do "
                               "CONTRATO nº 7, sem desconto, com multa de dez por cento sobre o total devido";
  writeAll(file("Zé 2026-03-03 texto.txt"),
           "08:01:00\tZé 2026-03-03 07-59-00.mkv\t120\tContrato de aluguel assinado\n"
           "08:02:00\tZé 2026-03-03 07-59-00.mkv\t180\tnada aqui\n"
           "08:02:10\tZé 2026-03-03 07-59-00.mkv\t190\t" + longLine + "\n");
  writeAll(file("Zé 2026-03-02 texto.txt"),
           "09:06:00\tZé 2026-03-02 09-05-00.mkv\t60\tcontrato velho\n"
           "lixo\n"
           "09:20:00\tZé 2026-03-02 09-15-00.mkv\t300\tcontrato sem gravação\n");
  const SearchResults r = searchFolder(dir.path(), "Zé", "contrato", clock.now());
  ASSERT_EQ(r.hits.size(), 8u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(r.hits[i].onScreen) << i;  // the titles first
  const SearchHit& first = r.hits[4];
  EXPECT_TRUE(first.onScreen);
  EXPECT_EQ(first.day, "2026-03-03");
  EXPECT_EQ(first.start, 8 * 3600 + 130);
  EXPECT_EQ(first.recording, "Zé 2026-03-03 07-59-00.mkv");
  EXPECT_EQ(first.offset, 190);
  EXPECT_FALSE(first.recordingRemoved);
  ASSERT_TRUE(first.inWords);
  EXPECT_EQ(first.words.substr(first.inWords->begin, first.inWords->end - first.inWords->begin), "CONTRATO");
  EXPECT_EQ(r.hits[5].words, "Contrato de aluguel assinado");
  EXPECT_EQ(r.hits[6].day, "2026-03-02");
  EXPECT_EQ(r.hits[6].start, 9 * 3600 + 1200);
  EXPECT_TRUE(r.hits[6].recordingRemoved);  // the size limit took the recording, the text stays
  EXPECT_EQ(r.hits[7].words, "contrato velho");
  EXPECT_FALSE(r.hits[7].recordingRemoved);

  // The bound counts titles and text together; the text left out is counted.
  const SearchResults five = searchFolder(dir.path(), "Zé", "contrato", clock.now(), 5);
  ASSERT_EQ(five.hits.size(), 5u);
  EXPECT_EQ(five.hits[4].start, 8 * 3600 + 130);
  EXPECT_EQ(five.more, 3u);
  // Found with the same folding as the titles.
  EXPECT_EQ(searchFolder(dir.path(), "Zé", "GRAVACAO", clock.now()).hits.size(), 1u);

  const std::string page = renderSearchPage(r, "Zé", "agora");
  EXPECT_NE(page.find("<td class=\"na-tela\">na tela</td><td class=\"titulo\"><bdi><mark>Contrato</mark> de aluguel "
                      "assinado</bdi>"),
            std::string::npos);
  EXPECT_NE(page.find("href=\"Z%C3%A9%202026-03-03%2007-59-00.mkv\">gravação das 07:59:00</a>, "
                      "<a class=\"posicao momento\" href=\"gravador-tavu:Z%C3%A9%202026-03-03%2007-59-00.mkv?t=190\" "),
            std::string::npos);
  EXPECT_NE(page.find("title=\"Ver a gravação a partir deste momento\">aos 03:10 do arquivo</a>"), std::string::npos);
  EXPECT_NE(page.find("gravação das 09:15:00 removida pelo limite de tamanho da pasta, <span class=\"posicao\">aos "
                      "05:00 do arquivo</span>"),
            std::string::npos);
  EXPECT_NE(page.find("8 resultados"), std::string::npos);
}

TEST(Search, WordsAroundAMatchAreCutBetweenWords) {
  const std::string line = "um dois três quatro cinco seis sete oito nove dez onze doze treze catorze quinze "
                           "dezesseis ACHADO dezessete dezoito dezenove vinte vinte e um vinte e dois vinte e três "
                           "vinte e quatro";
  const size_t at = line.find("ACHADO");
  Found in;
  const std::string words = wordsAround(line, Found{at, at + 6}, in);
  EXPECT_EQ(words.substr(in.begin, in.end - in.begin), "ACHADO");
  // At most 60 characters each side, whole words, "…" where the line goes on.
  EXPECT_EQ(words,
            "… oito nove dez onze doze treze catorze quinze dezesseis ACHADO dezessete dezoito dezenove vinte "
            "vinte e um vinte e dois …");
  // A short line stays whole.
  EXPECT_EQ(wordsAround("só isto", Found{0, 3}, in), "só isto");
  EXPECT_EQ(in.end, 3u);
}

TEST_F(AcrossDays, TheCommandsWriteForEveryUserOfTheFolder) {
  twoDays();
  EXPECT_EQ(runSearchCommand({"contrato", dir.path()}, clock), 0);
  EXPECT_TRUE(fileExists(file("Zé procura.html")));
  EXPECT_TRUE(fileExists(file("Ana procura.html")));
  // The days gone by are kept in the search's index, in the data folder.
  EXPECT_TRUE(fileExists(dayIndexPath(searchIndexFolder(), "Zé", "2026-03-02")));
  EXPECT_EQ(parentPath(searchIndexFolder()), joinPath(dir.file("dados"), "GravadorTavu"));
  test::setEnv("LOCALAPPDATA", "");
  EXPECT_EQ(searchIndexFolder(), "") << "no data folder: no index kept in the folder the program started in";
  test::setEnv("LOCALAPPDATA", dir.file("dados"));
  EXPECT_EQ(runSearchCommand({"  "}, clock), 1);
  EXPECT_EQ(runSearchCommand({"x", file("não existe")}, clock), 1);
  EXPECT_EQ(runExportCommand({"2026-03-03", "2026-03-03", dir.path()}, clock), 0);
  EXPECT_TRUE(fileExists(file("Zé 2026-03-03 a 2026-03-03 atividade.csv")));
  EXPECT_TRUE(fileExists(file("Ana 2026-03-03 a 2026-03-03 atividade.csv")));
  EXPECT_EQ(runExportCommand({"2026-03-04", "2026-03-03", dir.path()}, clock), 1);
  EXPECT_TRUE(log.contains("--exportar: o primeiro dia vem depois do segundo; use --exportar AAAA-MM-DD AAAA-MM-DD [pasta]"));
  EXPECT_TRUE(log.contains("--procurar: falta o texto a procurar; use --procurar \"texto\" [pasta]"));
}

TEST_F(AcrossDays, TheTextLookedForNeverReachesTheLog) {
  twoDays();
  EXPECT_EQ(runSearchCommand({"Contrato", dir.path()}, clock), 0);
  EXPECT_EQ(runSearchCommand({"senha", dir.path(), "do banco"}, clock), 1);
  EXPECT_TRUE(log.contains("procura feita: 4 resultados em 2 dias")) << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains("--procurar: argumento a mais; use --procurar \"texto\" [pasta]"));
  for (const std::string& line : log.lines()) {
    for (const char* secret : {"ontrato", "senha", "banco"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST(Position, InTheFile) {
  EXPECT_EQ(positionText(0), "aos 00:00 do arquivo");
  EXPECT_EQ(positionText(452), "aos 07:32 do arquivo");
  EXPECT_EQ(positionText(3723), "aos 1:02:03 do arquivo");
}

}  // namespace
}  // namespace gt::report
