#include "tray/toast.h"

#include "base/base64.h"
#include "base/utf.h"

namespace gt {

namespace {

bool isXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

// PowerShell ends a single-quoted string at the apostrophe and also at the
// four typographic single quotes; within one, any of them is written twice.
bool isPowerShellQuote(char32_t c) { return c == '\'' || (c >= 0x2018 && c <= 0x201B); }

// Character references for the characters that could end an attribute or a
// text node, for the white space that XML parsers would otherwise normalise
// away, and for every quote that could end the script's quoted string.
void appendEscaped(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeUtf8(text, i);
    if (c >= 0x2018 && c <= 0x201B) {
      out += "&#x201";
      out += kHex[c & 0xF];
      out += ';';
      continue;
    }
    switch (c) {
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: appendUtf8(out, isXmlChar(c) ? c : 0xFFFD); break;
    }
  }
}

}  // namespace

std::string toastXML(const std::string& title, const std::string& body) {
  std::string out = "<toast><visual><binding template=\"ToastGeneric\"><text>";
  appendEscaped(out, title);
  out += "</text><text>";
  appendEscaped(out, body);
  out += "</text></binding></visual></toast>";
  return out;
}

std::string utf16LE(std::string_view text) {
  const std::u16string units = toUtf16(text);
  std::string out;
  out.reserve(units.size() * 2);
  for (const char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::string toastScript(const std::string& title, const std::string& body) {
  // The document sits inside a single-quoted PowerShell string, where the
  // only special characters are the five quotes, each written twice. The
  // escape above already turned every quote of the texts into a character
  // reference; the doubling keeps the string closed whatever the document
  // ever holds.
  const std::string xml = toastXML(title, body);
  std::string document;
  for (size_t i = 0; i < xml.size();) {
    const size_t from = i;
    const char32_t c = decodeUtf8(xml, i);
    document.append(xml, from, i - from);
    if (isPowerShellQuote(c)) document.append(xml, from, i - from);
  }
  std::string script =
      "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime] "
      "| Out-Null\n"
      "[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime] | Out-Null\n"
      "$xml = New-Object Windows.Data.Xml.Dom.XmlDocument\n"
      "$xml.LoadXml('";
  script += document;
  script += "')\n";
  script += "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('";
  script += "GravadorTavu";
  script += "').Show([Windows.UI.Notifications.ToastNotification]::new($xml))\n";
  return script;
}

std::vector<std::string> toastArguments(const std::string& title, const std::string& body) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-EncodedCommand",
          base64(utf16LE(toastScript(title, body)))};
}

}  // namespace gt
