#include "base/cmdline.h"

namespace gt {

std::string quoteArgument(const std::string& arg, bool always) {
  if (!always && !arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, and the quote escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string buildCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += quoteArgument(args[i]);
  }
  return line;
}

std::string explorerCommandLine(const std::string& explorer, const std::string& folder) {
  return quoteArgument(explorer, true) + " " + quoteArgument(folder, true);
}

}  // namespace gt
