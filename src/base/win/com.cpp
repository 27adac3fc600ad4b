#include "base/win/com.h"

#include <objbase.h>

#include "base/win/system_dll.h"

namespace gt::win {

namespace {

auto* coUninitialize() {
  static const auto fn = systemFunction<decltype(::CoUninitialize)>(L"ole32.dll", "CoUninitialize");
  return fn;
}

}  // namespace

ComForThisThread::ComForThisThread() {
  static const auto init = systemFunction<decltype(::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
  // Without ole32 the shell works without COM, or tells why it cannot.
  if (init == nullptr || coUninitialize() == nullptr) return;
  initialised_ = SUCCEEDED(init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

ComForThisThread::~ComForThisThread() {
  if (initialised_) coUninitialize()();
}

}  // namespace gt::win
