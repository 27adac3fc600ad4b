// The program's modal message box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/desktop.h"

namespace gt {

// A modal, topmost box with the caption "Gravador Tavu", the information
// icon and the given buttons (MB_* flags); the error is set when it could
// not be shown.
MessageBoxAnswer showMessageBox(const std::string& text, uint32_t buttons);

// The same box as a question with two buttons of our own words, cancel the
// default (the task dialog of common controls 6); nullopt when that dialog
// is not to be had here and nothing was shown.
std::optional<bool> askWithOwnButtons(const std::string& text, const std::string& accept, const std::string& cancel);

}  // namespace gt
