// What the Windows tests may change in how a child is started.
#pragma once

#include <cstdint>

namespace gt {

struct childStartSeam {
  // Called right after the system has created each child, before anything
  // else is done with it: a test ends the program here, as a forced kill
  // landing at that moment would.
  void (*created)(uint32_t pid) = nullptr;
  // Creates children outside the job and then puts them in it, as on a
  // system that cannot create a process straight into a job.
  bool joinAfterCreation = false;
  // Putting a created child into the job fails.
  bool joinFails = false;
};

// Replaces the seam for the children started from now on (tests only).
void setChildStartSeam(const childStartSeam& seam);

}  // namespace gt
