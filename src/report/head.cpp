#include "report/head.h"

#include "base/version.h"
#include "report/html.h"
#include "report/page.h"

namespace gt::report {

std::string pageStart(std::string_view title, std::string_view style) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPagePolicy) + "\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"Gravador Tavu " + std::string(kVersion) + "\">\n";
  out += "<title>" + safe(title, 200) + "</title>\n";
  out += "<style>" + std::string(pageStyle()) + std::string(style) + "</style>\n</head>\n<body>\n<main>\n";
  return out;
}

std::string pageEnd(std::string_view footer) {
  return "<footer><p>" + escape(footer) + "</p></footer>\n</main>\n</body>\n</html>\n";
}

}  // namespace gt::report
