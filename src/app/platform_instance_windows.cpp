#include "app/platform_instance_windows.h"

#include "base/win/win.h"

namespace gt {

namespace {

// Held by the process until it ends.
bool acquireMutex(const wchar_t* name) {
  win::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, name));
  if (!mutex.valid() || GetLastError() == ERROR_ALREADY_EXISTS) return false;
  (void)mutex.release();
  return true;
}

}  // namespace

bool acquireSingleInstanceMutex() { return acquireMutex(L"Local\\GravadorTavu"); }

bool acquireMomentMutex() { return acquireMutex(L"Local\\GravadorTavuMomento"); }

}  // namespace gt
