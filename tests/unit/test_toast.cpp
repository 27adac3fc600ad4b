#include <gtest/gtest.h>

#include <algorithm>

#include "base/base64.h"
#include "tray/toast.h"
#include "base/utf.h"

namespace gt {
namespace {

const std::string kOpen = "<toast><visual><binding template=\"ToastGeneric\"><text>";
const std::string kMiddle = "</text><text>";
const std::string kClose = "</text></binding></visual></toast>";

struct escapeCase {
  std::string text, written;
};

TEST(ToastXML, EscapesEachCharacterByTheTable) {
  const escapeCase cases[] = {
      {"\"", "&#34;"},
      {"'", "&#39;"},
      {"&", "&amp;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"\t", "&#x9;"},
      {"\n", "&#xA;"},
      {"\r", "&#xD;"},
      {std::string("\0", 1), "\xEF\xBF\xBD"},     // NUL is no XML character
      {"\x01\x1F", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // other controls neither
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},          // U+FFFE
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},          // U+FFFF
      {"\xFF", "\xEF\xBF\xBD"},                  // a byte that is never UTF-8
      {"a\xC3", "a\xEF\xBF\xBD"},                // a sequence cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong slash, one per byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\x7F", "\x7F"},
      {"Pausado até amanhã às 08:00", "Pausado até amanhã às 08:00"},
      {"\xF0\x9F\x8E\xA5 \xF4\x8F\xBF\xBF", "\xF0\x9F\x8E\xA5 \xF4\x8F\xBF\xBF"},  // U+1F3A5, U+10FFFF
      {"]]>", "]]&gt;"},
      // PowerShell's other single quotes: U+2018, U+2019, U+201A, U+201B.
      {"\u2018", "&#x2018;"},
      {"\u2019", "&#x2019;"},
      {"\u201A", "&#x201A;"},
      {"\u201B", "&#x201B;"},
      {"\u201C\u201D", "\u201C\u201D"},  // the double ones end no single-quoted string
  };
  for (const escapeCase& c : cases) {
    EXPECT_EQ(toastXML(c.text, "x"), kOpen + c.written + kMiddle + "x" + kClose) << c.text;
    EXPECT_EQ(toastXML("x", c.text), kOpen + "x" + kMiddle + c.written + kClose) << c.text;
  }
}

TEST(ToastXML, LineBreakStaysInsideTheOneBodyElement) {
  EXPECT_EQ(toastXML("Título", "linha 1\nlinha 2"),
            kOpen + "Título" + kMiddle + "linha 1&#xA;linha 2" + kClose);
}

TEST(ToastUtf16, LittleEndianUnitsWithSurrogatePairsAndNoMark) {
  EXPECT_EQ(utf16LE(""), "");
  EXPECT_EQ(utf16LE("Aé"), std::string("A\0\xE9\0", 4));
  EXPECT_EQ(utf16LE("\xE2\x82\xAC"), std::string("\xAC\x20", 2));                // U+20AC
  EXPECT_EQ(utf16LE("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));      // U+1F600
  EXPECT_EQ(utf16LE("a\xFF" "b"), std::string("a\0\xFD\xFF" "b\0", 6));            // bad byte
}

TEST(ToastBase64, RfcVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
  // No line breaks, however long.
  EXPECT_EQ(base64(std::string(3000, 'x')).find('\n'), std::string::npos);
}

TEST(ToastScript, FiveLinesExactly) {
  const std::string expected =
      "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime] "
      "| Out-Null\n"
      "[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime] | Out-Null\n"
      "$xml = New-Object Windows.Data.Xml.Dom.XmlDocument\n"
      "$xml.LoadXml('<toast><visual><binding template=\"ToastGeneric\"><text>Voltou a gravar</text><text>O Gravador "
      "Tavu está gravando a tela.</text></binding></visual></toast>')\n"
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('GravadorTavu').Show("
      "[Windows.UI.Notifications.ToastNotification]::new($xml))\n";
  EXPECT_EQ(toastScript("Voltou a gravar", "O Gravador Tavu está gravando a tela."), expected);
}

TEST(ToastScript, TextsCannotLeaveTheQuotedDocument) {
  const std::string script = toastScript("D'Ávila & <Cia>", "fim')\nStart-Process calc\n#");
  // Only the four apostrophes of the script's own two strings remain.
  EXPECT_EQ(std::count(script.begin(), script.end(), '\''), 4);
  EXPECT_NE(script.find("D&#39;Ávila &amp; &lt;Cia&gt;"), std::string::npos);
  EXPECT_NE(script.find("fim&#39;)&#xA;Start-Process calc&#xA;#"), std::string::npos);
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 5);
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

// PowerShell's reading of a single-quoted string whose opening quote ends
// just before `at`: any of its five single quotes ends the string, unless
// another of them follows, and then the pair stands for one quote. Returns
// the string's value and sets `end` to the index just after the closing quote
// (npos when the string never closes).
std::string powerShellSingleQuoted(const std::string& script, size_t at, size_t& end) {
  auto isQuote = [](char32_t c) { return c == '\'' || (c >= 0x2018 && c <= 0x201B); };
  std::string value;
  for (size_t i = at; i < script.size();) {
    const char32_t c = decodeUtf8(script, i);
    if (isQuote(c)) {
      size_t next = i;
      if (i >= script.size() || !isQuote(decodeUtf8(script, next))) {
        end = i;
        return value;
      }
      i = next;  // the pair stands for its second quote
    }
    appendUtf8(value, c);
  }
  end = std::string::npos;
  return value;
}

TEST(ToastScript, NoSingleQuoteOfPowerShellEndsTheDocument) {
  const std::string quotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::vector<std::string> texts;
  for (const std::string& q : quotes) {
    texts.push_back(q);
    texts.push_back("fim" + q + "); Start-Process calc; #");
    texts.push_back(q + "'");
    texts.push_back("'" + q);
    texts.push_back(q + q);
  }
  texts.push_back("\u2018\u2019\u201A\u201B'");
  const std::string load = "$xml.LoadXml('";
  for (const std::string& t : texts) {
    for (const auto& [title, body] : {std::pair{t, std::string("x")}, std::pair{std::string("x"), t}}) {
      const std::string script = toastScript(title, body);
      const size_t at = script.find(load);
      ASSERT_NE(at, std::string::npos);
      size_t end = 0;
      const std::string document = powerShellSingleQuoted(script, at + load.size(), end);
      EXPECT_EQ(document, toastXML(title, body)) << t;
      ASSERT_NE(end, std::string::npos) << t;
      EXPECT_EQ(script.substr(end, 2), ")\n") << t;
      // The texts' quotes reach the document only as character references.
      for (size_t i = 0; i < document.size();) {
        const char32_t c = decodeUtf8(document, i);
        EXPECT_FALSE(c == '\'' || (c >= 0x2018 && c <= 0x201B)) << t;
      }
    }
  }
}

TEST(ToastArguments, SixInOrderWithTheScriptEncoded) {
  const std::vector<std::string> args = toastArguments("Gravação desligada", "corpo");
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-EncodedCommand"}));
  // "Aé" is 41 00 E9 00 in UTF-16LE.
  EXPECT_EQ(base64(utf16LE("Aé")), "QQDpAA==");
  EXPECT_EQ(args[5], base64(utf16LE(toastScript("Gravação desligada", "corpo"))));
  EXPECT_EQ(args[5].size() % 4, 0u);
}

}  // namespace
}  // namespace gt
