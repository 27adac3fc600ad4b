// The visible top-level windows through EnumWindows, and the window events
// through out-of-context WinEvent hooks. Titles are read with
// InternalGetWindowText, which sends the window no message: a program that
// hangs cannot hold the look up.
#include "base/win/win.h"

#include <dwmapi.h>

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>

#include "base/win/system_dll.h"
#include "recorder/window_list.h"

namespace gt {

namespace {

constexpr DWORD kQueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION

// The longest path the system gives a process's image (a long path's
// "\\?\" form included).
constexpr DWORD kLongestPath = 32768;

std::string imageOf(DWORD pid) {
  win::ScopedHandle process(OpenProcess(kQueryLimitedInformation, FALSE, pid));
  if (!process.valid()) return "";
  // A path of any length: the buffer grows until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
      return win::narrow(std::wstring_view(path.data(), std::min<size_t>(size, path.size())));
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= kLongestPath) return "";
    path.resize(std::min<size_t>(path.size() * 2, kLongestPath));
  }
}

// A window's whole title, however long (a browser puts its private mark at
// the end), without sending the window a message: GetWindowTextLengthW
// reads another program's title as InternalGetWindowText does, and a title
// that grew between the two is read again into more room.
template <typename Read>
void titleOf(HWND hwnd, Read read, std::wstring& room, std::string& title) {
  title.clear();
  size_t want = static_cast<size_t>(std::max(GetWindowTextLengthW(hwnd), 0)) + 1;
  for (int tries = 0; tries < 8; ++tries) {
    if (room.size() < want) room.resize(std::max(want, room.size() * 2));
    const int capacity = static_cast<int>(std::min<size_t>(room.size(), INT_MAX));
    const int n = read(hwnd, room.data(), capacity);
    if (n <= 0) return;
    if (n < capacity - 1) {
      title = win::narrow(std::wstring_view(room.data(), static_cast<size_t>(n)));
      return;
    }
    want = room.size() * 2;  // filled to the end: there may be more
  }
}

class systemLister final : public WindowLister {
 public:
  void candidates(WindowMatch& match, bool programs, std::vector<SeenWindow>& windows) override {
    static const auto windowText =
        win::systemFunction<decltype(::InternalGetWindowText)>(L"user32.dll", "InternalGetWindowText");
    // Loaded on first need: not every process needs the compositor's DLL.
    static const auto dwmAttribute =
        win::systemFunction<decltype(::DwmGetWindowAttribute)>(L"dwmapi.dll", "DwmGetWindowAttribute");
    windows.clear();
    handles_.clear();
    // Under Wine each call about another program's window is a request to
    // the Wine server: a look costs the list, then only for the windows whose
    // program can be private their style and, where it counts, their title.
    // A window's process, and with it its program, never changes, so they
    // are asked for once in its life.
    EnumWindows(
        [](HWND hwnd, LPARAM self) -> BOOL {
          reinterpret_cast<systemLister*>(self)->handles_.push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
    ++generation_;
    for (HWND hwnd : handles_) {
      const known& k = knownOf(hwnd, programs);
      if (k.own) continue;
      const std::string& image = programs ? k.image : none_;
      if (!match.worthALook(image)) continue;
      // A top-level window's parent is the desktop, always visible: its own
      // style says it all, in one request (IsWindowVisible also walks the
      // parents).
      if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) == 0) continue;
      title_.clear();
      if (match.titleCounts(image)) {
        titleOf(
            hwnd,
            [](HWND h, wchar_t* text, int size) {
              return windowText != nullptr ? windowText(h, text, size) : GetWindowTextW(h, text, size);
            },
            text_, title_);
      }
      if (!match.matches(image, title_)) continue;
      SeenWindow w;
      w.program = image;
      w.title = title_;
      w.minimised = IsIconic(hwnd) != FALSE;
      DWORD cloaked = 0;
      w.cloaked = dwmAttribute != nullptr &&
                  SUCCEEDED(dwmAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
      RECT r{};
      if (GetWindowRect(hwnd, &r)) w.rect = ScreenRect{r.left, r.top, r.right, r.bottom};
      windows.push_back(std::move(w));
    }
    // What was known of the windows that have gone is forgotten.
    std::erase_if(known_, [this](const auto& entry) { return entry.second.generation != generation_; });
  }

  ScreenRect recordedArea() override {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return ScreenRect{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

 private:
  struct known {
    bool own = false;
    bool imageRead = false;
    std::string image;
    uint64_t generation = 0;
  };

  // A handle names one window while it exists, and the system gives a
  // handle again only after it has cycled through its uses count; a window
  // that went is forgotten at the end of the first look that missed it.
  const known& knownOf(HWND hwnd, bool programs) {
    known& k = known_[hwnd];
    if (k.generation == 0) {
      DWORD pid = 0;
      GetWindowThreadProcessId(hwnd, &pid);
      k.own = pid == GetCurrentProcessId();
      if (programs && !k.own) {
        k.image = imageOf(pid);
        k.imageRead = true;
      }
    } else if (programs && !k.own && !k.imageRead) {
      DWORD pid = 0;
      GetWindowThreadProcessId(hwnd, &pid);
      k.image = imageOf(pid);
      k.imageRead = true;
    }
    k.generation = generation_;
    return k;
  }

  std::vector<HWND> handles_;
  std::wstring text_;  // room for a title, kept from look to look
  std::string title_;
  const std::string none_;
  std::unordered_map<HWND, known> known_;
  uint64_t generation_ = 0;
};

// The hooks' callback has no context of its own: one watch at a time, on
// one thread.
std::function<void()>* eventHandler = nullptr;

bool wanted(DWORD event) {
  switch (event) {
    case EVENT_SYSTEM_FOREGROUND:
    case EVENT_SYSTEM_MINIMIZESTART:
    case EVENT_SYSTEM_MINIMIZEEND:
    case EVENT_OBJECT_SHOW:
    case EVENT_OBJECT_HIDE:
    case EVENT_OBJECT_LOCATIONCHANGE:  // also the cursor's and the caret's: those are left out below
    case EVENT_OBJECT_NAMECHANGE:
    case 0x8017:  // EVENT_OBJECT_CLOAKED
    case 0x8018:  // EVENT_OBJECT_UNCLOAKED
      return true;
    default:
      return false;
  }
}

void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  // The window itself, not its caret, cursor or controls, and only a
  // top-level one.
  if (eventHandler == nullptr || hwnd == nullptr || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (!wanted(event) || GetAncestor(hwnd, GA_ROOT) != hwnd) return;
  (*eventHandler)();
}

class hookedEvents final : public WindowEvents {
 public:
  explicit hookedEvents(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) { eventHandler = &onEvent_; }
  ~hookedEvents() override {
    for (HWINEVENTHOOK h : hooks_) UnhookWinEvent(h);
    eventHandler = nullptr;
  }
  hookedEvents(const hookedEvents&) = delete;
  hookedEvents& operator=(const hookedEvents&) = delete;

  Error hook(DWORD first, DWORD last) {
    HWINEVENTHOOK h =
        SetWinEventHook(first, last, nullptr, onWinEvent, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (h == nullptr) return win::lastError("SetWinEventHook");
    hooks_.push_back(h);
    return Error();
  }

 private:
  std::function<void()> onEvent_;
  std::vector<HWINEVENTHOOK> hooks_;
};

}  // namespace

WindowLister& systemWindows() {
  static systemLister lister;
  return lister;
}

WindowEventsStart watchWindowEvents(std::function<void()> onEvent) {
  if (eventHandler != nullptr) return WindowEventsStart{nullptr, Error("os eventos de janela já são vigiados")};
  auto events = std::make_unique<hookedEvents>(std::move(onEvent));
  // Only the ranges of the events wanted: each event of a range wakes this
  // thread, and the focus and value events of every control would be many.
  const DWORD ranges[][2] = {{EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
                             {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND},
                             {EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE},
                             {EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_NAMECHANGE},
                             {0x8017, 0x8018}};  // EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED
  for (const auto& r : ranges) {
    if (Error e = events->hook(r[0], r[1])) return WindowEventsStart{nullptr, e};
  }
  return WindowEventsStart{std::move(events), Error()};
}

}  // namespace gt
