#include "app/platform_instance_windows.h"

#include "base/win/win.h"

namespace gt {

bool acquireSingleInstanceMutex() {
  win::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, L"Local\\GravadorTavu"));
  if (!mutex.valid() || GetLastError() == ERROR_ALREADY_EXISTS) return false;
  // Held by the process until it ends.
  (void)mutex.release();
  return true;
}

}  // namespace gt
