// The program's modal message box.
#pragma once

#include <cstdint>
#include <string>

#include "base/desktop.h"

namespace gt {

// A modal, topmost box with the caption "Gravador Tavu", the information
// icon and the given buttons (MB_* flags); the error is set when it could
// not be shown.
MessageBoxAnswer showMessageBox(const std::string& text, uint32_t buttons);

}  // namespace gt
