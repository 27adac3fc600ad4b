// The small window of the tray's "Procurar…": a line for the text to look
// for among the window titles and programs of every day, "Procurar" and
// "Cancelar". Shown on the caller's thread until the person answers.
#pragma once

#include <optional>
#include <string>

namespace gt {

// The text typed when the person chose "Procurar" (or pressed Enter);
// nothing when they cancelled, closed the window or it could not be shown.
std::optional<std::string> askSearchText();

}  // namespace gt
