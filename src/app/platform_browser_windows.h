// Opens a file with the program the user chose for its kind (a page in the
// default browser).
#pragma once

#include <string>

#include "base/error.h"

namespace gt {

// Waits until the shell has handed the file over; its failure comes back,
// and the shell shows no box of its own.
Error openWithDefaultProgram(const std::string& path);

}  // namespace gt
