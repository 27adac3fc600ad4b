// The program's name and version, as the log, the journals and the pages
// print them.
#pragma once

namespace gt {

inline constexpr const char* kProductName = "Gravador Tavu";
inline constexpr const char* kVersion = "1.5.0";

}  // namespace gt
