// The four tray icons, compiled into the program from icons/*.ico.
#pragma once

#include <string_view>

namespace gt {

enum class Icon { Recording, Paused, Off, Neutral };

// The whole bytes of the icon's ICO file; they live as long as the program.
std::string_view iconBytes(Icon icon);

}  // namespace gt
