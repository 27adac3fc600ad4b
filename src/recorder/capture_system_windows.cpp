// What the capture choice asks of Windows: its version, the monitors as
// Desktop Duplication numbers them (DXGI, loaded only here), and a fallback
// remembered in a volatile registry key, which Windows drops when the person
// logs off.
#include "base/win/win.h"

#include <dxgi.h>

#include <optional>
#include <string_view>

#include "base/win/system_dll.h"
#include "recorder/capture.h"

namespace gt {

namespace {

constexpr wchar_t kSessionKey[] = L"Software\\GravadorTavu\\Sessao";
constexpr wchar_t kCaptureValue[] = L"captura";
constexpr wchar_t kFallback[] = L"gdigrab";

// Owns one reference to a COM object.
template <typename T>
class comRef {
 public:
  comRef() = default;
  ~comRef() {
    if (p_) p_->Release();
  }
  comRef(const comRef&) = delete;
  comRef& operator=(const comRef&) = delete;
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class windowsCapture final : public CaptureSystem {
 public:
  bool offersDuplication() override {
    // RtlGetVersion tells the real version whatever the manifest says.
    using rtlGetVersion = LONG WINAPI(OSVERSIONINFOW*);
    static const auto getVersion = win::systemFunction<rtlGetVersion>(L"ntdll.dll", "RtlGetVersion");
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!getVersion || getVersion(&v) != 0) return false;
    return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
  }

  std::optional<ScreenLayout> layout() override {
    static const auto createFactory =
        win::systemFunction<decltype(::CreateDXGIFactory1)>(L"dxgi.dll", "CreateDXGIFactory1");
    if (!createFactory) return std::nullopt;
    comRef<IDXGIFactory1> factory;
    if (FAILED(createFactory(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.put())))) return std::nullopt;
    // The default adapter, the one FFmpeg's D3D11 device and so ddagrab use.
    comRef<IDXGIAdapter1> adapter;
    if (FAILED(factory->EnumAdapters1(0, adapter.put()))) return std::nullopt;
    ScreenLayout l;
    l.virtualScreen = CaptureRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (UINT i = 0;; ++i) {
      comRef<IDXGIOutput> output;
      if (FAILED(adapter->EnumOutputs(i, output.put()))) break;
      DXGI_OUTPUT_DESC d{};
      if (FAILED(output->GetDesc(&d))) return std::nullopt;
      // ddagrab counts every output, attached or not; one that is not on the
      // desktop cannot be duplicated, and the choice falls back.
      if (!d.AttachedToDesktop) return std::nullopt;
      const RECT& r = d.DesktopCoordinates;
      l.outputs.push_back(CaptureRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return l;
  }

  std::optional<CaptureRect> virtualScreen() override {
    const CaptureRect r{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    return r;
  }

  bool fellBackThisSession() override {
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kSessionKey, kCaptureValue, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
      return false;
    }
    return std::wstring_view(value) == kFallback;
  }

  void rememberFallback() override {
    // Volatile: the key and any parent it makes live in memory only, until
    // the user's hive is unloaded at log-off. A key that cannot be written
    // costs a probe at the next start, nothing more.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSessionKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return;
    }
    (void)RegSetValueExW(key, kCaptureValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFallback), sizeof kFallback);
    RegCloseKey(key);
  }
};

}  // namespace

CaptureSystem& systemCapture() {
  static windowsCapture capture;
  return capture;
}

}  // namespace gt
