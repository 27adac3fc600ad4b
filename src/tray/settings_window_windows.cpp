#include "tray/settings_window_windows.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "base/win/com.h"
#include "base/win/system_dll.h"

namespace gt {

namespace {

constexpr wchar_t kClass[] = L"GravadorTavuConfiguracoes";
constexpr wchar_t kTitle[] = L"Configurações do Gravador Tavu";
constexpr UINT kListedMessage = WM_APP + 20;  // the microphone listing has come
// The folder's warnings are looked for this long after its text last changed:
// a folder on a network share can take its time to list.
constexpr UINT_PTR kFolderTimer = 1;
constexpr UINT kFolderDelayMs = 400;
constexpr int kWidth = 600;  // the client width, in pixels at 96 DPI

enum : int {
  kFileNotice = 90,
  kFolderLabel = 100,
  kFolder,
  kChoose,
  kFolderProblem,
  kFolderWarning,
  kLimitLabel = 110,
  kLimit,
  kLimitProblem,
  kRateLabel = 120,
  kRate,
  kRateProblem,
  kMinutesLabel = 130,
  kMinutes,
  kMinutesProblem,
  kIdleLabel = 140,
  kIdle,
  kIdleProblem,
  kMicrophoneLabel = 150,
  kMicrophone,
  kNotice = 160,
  kReadText,
  kPrivacy = 170,
  kProgramsLabel,
  kPrograms,
  kTitlesLabel,
  kTitles,
  kHideBrowsing,
  kSaveError = 180,
};

// The fields that are checked as they are typed: their edit, the problem
// beside it, and what the form calls them.
struct checkedField {
  int edit, problem;
  formField field;
};
constexpr checkedField kChecked[] = {
    {kFolder, kFolderProblem, formField::Folder},      {kLimit, kLimitProblem, formField::LimitGB},
    {kRate, kRateProblem, formField::FramesPerSecond}, {kMinutes, kMinutesProblem, formField::SegmentMinutes},
    {kIdle, kIdleProblem, formField::IdleMinutes},
};

// The numbers' rows: label, edit, problem, and the label's text.
struct numberRow {
  int label;
  const wchar_t* text;
};
constexpr numberRow kNumbers[] = {
    {kLimitLabel, L"Limite da pasta (GB)"},
    {kRateLabel, L"Quadros por segundo"},
    {kMinutesLabel, L"Minutos por arquivo"},
    {kIdleLabel, L"Parar sem uso depois de (minutos, 0 = nunca)"},
};

std::wstring textOf(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  w.resize(static_cast<size_t>(GetWindowTextW(h, w.data(), n + 1)));
  return w;
}

// The DPI of the window's monitor; the system's where Windows is older than
// 10.
UINT dpiOf(HWND window) {
  static const auto forWindow = win::systemFunction<decltype(::GetDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
  if (forWindow != nullptr && window != nullptr) {
    if (const UINT dpi = forWindow(window); dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The themed controls of common controls 6, which the manifest names: the
// library is loaded on the window's first opening, not at the program's start.
void loadCommonControls() {
  static const bool loaded = [] {
    const auto init = win::systemFunction<decltype(::InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    if (init == nullptr) return false;
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_STANDARD_CLASSES;
    return init(&icc) != FALSE;
  }();
  (void)loaded;
}

// The COM calls of the folder picker, from ole32, which is loaded only when
// the picker opens.
struct comCalls {
  decltype(::CoCreateInstance)* create =
      win::systemFunction<decltype(::CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
  decltype(::CoTaskMemFree)* free = win::systemFunction<decltype(::CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
  bool ready() const { return create != nullptr && free != nullptr; }
};

// Releases a COM interface on every way out.
template <typename T>
struct comPtr {
  T* p = nullptr;
  ~comPtr() {
    if (p != nullptr) p->Release();
  }
};

// The system's folder picker, starting at the folder typed; the folder
// chosen, or empty when the person cancelled.
std::wstring pickFolder(HWND owner, const std::wstring& start) {
  const win::ComForThisThread apartment;
  const comCalls com;
  if (!apartment.initialised() || !com.ready()) return L"";
  // The picker of Windows Vista and later.
  comPtr<IFileOpenDialog> dialog;
  if (SUCCEEDED(com.create(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                           reinterpret_cast<void**>(&dialog.p)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog.p->SetTitle(L"Pasta das gravações");
    comPtr<IShellItem> at;
    if (!start.empty() && SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                                                reinterpret_cast<void**>(&at.p)))) {
      dialog.p->SetFolder(at.p);
    }
    if (dialog.p->Show(owner) != S_OK) return L"";
    comPtr<IShellItem> chosen;
    if (FAILED(dialog.p->GetResult(&chosen.p))) return L"";
    PWSTR path = nullptr;
    if (FAILED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return L"";
    std::wstring out(path);
    com.free(path);
    return out;
  }
  // The older one, where that is missing.
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = L"Pasta das gravações";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (list == nullptr) return L"";
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(list, path) != FALSE;
  com.free(list);
  return ok ? std::wstring(path) : std::wstring();
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<SettingsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return self->handle(hwnd, msg, wparam, lparam);
}

}  // namespace

SettingsWindow::~SettingsWindow() { close(); }

void SettingsWindow::close() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (lister_.joinable()) lister_.join();
}

void SettingsWindow::show(const SettingsSource& source) {
  if (window_ != nullptr) {
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
    return;
  }
  source_ = source;
  shown_ = source_.shown ? source_.shown() : defaultSettings();
  fileNotice_ = source_.fileNotice ? source_.fileNotice() : std::string();
  warningHeight_ = 0;
  create();
  if (window_ == nullptr) return;
  fill(formFrom(shown_));
  check();
  warnOfFolder();
  startListing();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(control(kFolder));
  SendMessageW(control(kFolder), EM_SETSEL, 0, -1);
}

void SettingsWindow::create() {
  loadCommonControls();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  static const bool registered = [instance] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    wc.lpszClassName = kClass;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, kClass, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                            100, 100, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(listing_->mu);
    listing_->target = window_;
  }
  auto add = [this, instance](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD ctlStyle, int id) {
    CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | ctlStyle, 0, 0, 10, 10, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  };
  // In the order of Tab.
  add(0, L"STATIC", win::wide(fileNotice_).c_str(), SS_LEFT, kFileNotice);
  add(0, L"STATIC", L"Pasta das gravações", SS_LEFT, kFolderLabel);
  add(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kFolder);
  add(0, L"BUTTON", L"Escolher…", WS_TABSTOP | BS_PUSHBUTTON, kChoose);
  add(0, L"STATIC", L"", SS_LEFT, kFolderProblem);
  add(0, L"STATIC", L"", SS_LEFT, kFolderWarning);
  for (const numberRow& row : kNumbers) {
    add(0, L"STATIC", row.text, SS_LEFT, row.label);
    add(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, row.label + 1);
    add(0, L"STATIC", L"", SS_LEFT, row.label + 2);
  }
  add(0, L"STATIC", L"Microfone", SS_LEFT, kMicrophoneLabel);
  add(0, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kMicrophone);
  add(0, L"BUTTON", L"Mostrar o aviso ao abrir", WS_TABSTOP | BS_AUTOCHECKBOX, kNotice);
  add(0, L"BUTTON", L"Ler o texto da tela enquanto você está ausente", WS_TABSTOP | BS_AUTOCHECKBOX, kReadText);
  add(0, L"BUTTON", L"Privacidade", BS_GROUPBOX, kPrivacy);
  add(0, L"STATIC", L"Programas privados (um por linha)", SS_LEFT, kProgramsLabel);
  add(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
      kPrograms);
  add(0, L"STATIC", L"Títulos privados (um por linha)", SS_LEFT, kTitlesLabel);
  add(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, kTitles);
  add(0, L"BUTTON", L"Esconder janelas anônimas", WS_TABSTOP | BS_AUTOCHECKBOX, kHideBrowsing);
  add(0, L"STATIC", L"", SS_LEFT, kSaveError);
  add(0, L"BUTTON", L"Salvar", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  add(0, L"BUTTON", L"Cancelar", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
  dpi_ = dpiOf(window_);
  makeFont();
  // Centred on the monitor of the pointer, where the tray's menu was, and
  // no taller than its work area.
  POINT at{};
  GetCursorPos(&at);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY), &mi);
  const RECT& work = mi.rcWork;
  layout(work);
  RECT r{};
  GetWindowRect(window_, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(window_, nullptr, work.left + std::max(0L, (work.right - work.left - w) / 2),
               work.top + std::max(0L, (work.bottom - work.top - h) / 2), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void SettingsWindow::makeFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  // The metrics are the system's DPI; the window's monitor may have another.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi_), static_cast<int>(dpiOf(nullptr)));
  win::GenericScopedHandle<fontTraits> made(CreateFontIndirectW(&font));
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), FALSE);
  }
  font_ = std::move(made);  // the controls no longer use the old one
}

int SettingsWindow::placeControls(int lists, bool move) {
  const auto s = [this](int v) { return MulDiv(v, static_cast<int>(dpi_), 96); };
  const auto put = [this, &s, move](int id, int x, int y, int w, int h) {
    if (move) MoveWindow(control(id), s(x), s(y), s(w), s(h), FALSE);
  };
  constexpr int kMargin = 12, kLine = 23, kText = 3;  // a label sits 3 below its edit's top
  int y = kMargin;
  // Three lines for what is wrong with config.json, only when something is.
  put(kFileNotice, kMargin, y, kWidth - 2 * kMargin, fileNotice_.empty() ? 0 : 48);
  if (!fileNotice_.empty()) y += 56;
  put(kFolderLabel, kMargin, y, kWidth - 2 * kMargin, 18);
  y += 20;
  put(kFolder, kMargin, y, kWidth - 2 * kMargin - 100, kLine);
  put(kChoose, kWidth - kMargin - 92, y - 1, 92, kLine + 2);
  y += kLine + 3;
  put(kFolderProblem, kMargin, y, kWidth - 2 * kMargin, 18);
  y += 24;
  // The folder's warnings take room only while there are some.
  put(kFolderWarning, kMargin, y - 4, kWidth - 2 * kMargin, warningHeight_);
  if (warningHeight_ > 0) y += warningHeight_ + 4;
  for (const numberRow& row : kNumbers) {
    put(row.label, kMargin, y + kText, 300, 18);
    put(row.label + 1, 318, y, 70, kLine);
    put(row.label + 2, 398, y + kText, kWidth - 398 - kMargin, 18);
    y += kLine + 8;
  }
  put(kMicrophoneLabel, kMargin, y + kText, 110, 18);
  put(kMicrophone, 130, y, kWidth - 130 - kMargin, 200);
  y += kLine + 10;
  // Both on one row: the window must fit 720 lines at 150 %.
  put(kNotice, kMargin, y, 220, 20);
  put(kReadText, kMargin + 228, y, kWidth - 2 * kMargin - 228, 20);
  y += 30;
  const int groupTop = y;
  y += 20;
  const int half = (kWidth - 2 * kMargin - 36) / 2;
  put(kProgramsLabel, kMargin + 12, y, half, 18);
  put(kTitlesLabel, kMargin + 24 + half, y, half, 18);
  y += 20;
  put(kPrograms, kMargin + 12, y, half, lists);
  put(kTitles, kMargin + 24 + half, y, half, lists);
  y += lists + 8;
  put(kHideBrowsing, kMargin + 12, y, kWidth - 2 * kMargin - 24, 20);
  y += 28;
  put(kPrivacy, kMargin, groupTop, kWidth - 2 * kMargin, y - groupTop);
  y += 12;
  put(kSaveError, kMargin, y, kWidth - 2 * kMargin - 210, 36);
  put(IDOK, kWidth - kMargin - 196, y, 94, 27);
  put(IDCANCEL, kWidth - kMargin - 94, y, 94, 27);
  y += 36 + kMargin;
  return y;
}

void SettingsWindow::layout(const RECT& work) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  RECT edges{0, 0, 0, 0};
  AdjustWindowRectEx(&edges, style, FALSE, exStyle);
  // On a small screen at a large scale (1280x720 at 150 %) the window would
  // be taller than the work area and its buttons under the taskbar: the two
  // lists give way, down to three lines each, and nothing else does.
  constexpr int kLists = 84, kFewestLists = 52;
  const int room = MulDiv(static_cast<int>(work.bottom - work.top) - (edges.bottom - edges.top), 96,
                          static_cast<int>(dpi_));
  const int over = placeControls(kLists, false) - room;
  const int lists = over > 0 ? std::max(kFewestLists, kLists - over) : kLists;
  const int height = placeControls(lists, true);
  RECT frame{0, 0, MulDiv(kWidth, static_cast<int>(dpi_), 96), MulDiv(height, static_cast<int>(dpi_), 96)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, TRUE);
}

void SettingsWindow::fill(const settingsForm& f) {
  SetWindowTextW(control(kFolder), win::wide(f.folder).c_str());
  SetWindowTextW(control(kLimit), win::wide(f.limitGB).c_str());
  SetWindowTextW(control(kRate), win::wide(f.framesPerSecond).c_str());
  SetWindowTextW(control(kMinutes), win::wide(f.segmentMinutes).c_str());
  SetWindowTextW(control(kIdle), win::wide(f.idleMinutes).c_str());
  CheckDlgButton(window_, kNotice, f.noticeOnStart ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, kReadText, f.readScreenText ? BST_CHECKED : BST_UNCHECKED);
  SetWindowTextW(control(kPrograms), win::wide(f.privatePrograms).c_str());
  SetWindowTextW(control(kTitles), win::wide(f.privateTitles).c_str());
  CheckDlgButton(window_, kHideBrowsing, f.hidePrivateBrowsing ? BST_CHECKED : BST_UNCHECKED);
  microphones_.clear();
  fillMicrophones({});
}

void SettingsWindow::fillMicrophones(const std::vector<std::string>& listed) {
  // What the person has chosen meanwhile stays chosen.
  microphoneChoice chosen{shown_.Microphone, shown_.MicrophoneDevice};
  const LRESULT current = SendMessageW(control(kMicrophone), CB_GETCURSEL, 0, 0);
  if (current != CB_ERR && static_cast<size_t>(current) < microphones_.size()) {
    chosen = microphones_[static_cast<size_t>(current)].choice;
  }
  microphones_ = microphoneEntries(listed, chosen);
  HWND box = control(kMicrophone);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const microphoneEntry& e : microphones_) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::wide(e.label).c_str()));
  }
  SendMessageW(box, CB_SETCURSEL, chosenEntry(microphones_, chosen), 0);
}

settingsForm SettingsWindow::read() const {
  settingsForm f;
  f.folder = win::narrow(textOf(control(kFolder)));
  f.limitGB = win::narrow(textOf(control(kLimit)));
  f.framesPerSecond = win::narrow(textOf(control(kRate)));
  f.segmentMinutes = win::narrow(textOf(control(kMinutes)));
  f.idleMinutes = win::narrow(textOf(control(kIdle)));
  const LRESULT at = SendMessageW(control(kMicrophone), CB_GETCURSEL, 0, 0);
  f.microphone = (at != CB_ERR && static_cast<size_t>(at) < microphones_.size())
                     ? microphones_[static_cast<size_t>(at)].choice
                     : microphoneChoice{shown_.Microphone, shown_.MicrophoneDevice};
  f.noticeOnStart = IsDlgButtonChecked(window_, kNotice) == BST_CHECKED;
  f.readScreenText = IsDlgButtonChecked(window_, kReadText) == BST_CHECKED;
  f.privatePrograms = win::narrow(textOf(control(kPrograms)));
  f.privateTitles = win::narrow(textOf(control(kTitles)));
  f.hidePrivateBrowsing = IsDlgButtonChecked(window_, kHideBrowsing) == BST_CHECKED;
  return f;
}

void SettingsWindow::check() {
  bool valid = true;
  for (const checkedField& c : kChecked) {
    const std::string problem = fieldProblem(c.field, win::narrow(textOf(control(c.edit))));
    if (win::narrow(textOf(control(c.problem))) != problem) {
      SetWindowTextW(control(c.problem), win::wide(problem).c_str());
    }
    valid = valid && problem.empty();
  }
  EnableWindow(control(IDOK), valid ? TRUE : FALSE);
}

void SettingsWindow::warnOfFolder() {
  KillTimer(window_, kFolderTimer);
  const std::string folder = win::narrow(textOf(control(kFolder)));
  const std::string warning =
      source_.folderWarning && fieldProblem(formField::Folder, folder).empty() ? source_.folderWarning(folder) : "";
  if (win::narrow(textOf(control(kFolderWarning))) == warning) return;
  SetWindowTextW(control(kFolderWarning), win::wide(warning).c_str());
  // Two lines for each warning, at the window's width.
  const int height = warning.empty() ? 0 : 34 * static_cast<int>(1 + std::count(warning.begin(), warning.end(), '\n'));
  if (height == warningHeight_) return;
  warningHeight_ = height;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &mi);
  layout(mi.rcWork);
}

void SettingsWindow::chooseFolder() {
  const std::wstring chosen = pickFolder(window_, textOf(control(kFolder)));
  if (chosen.empty()) return;
  SetWindowTextW(control(kFolder), chosen.c_str());  // checked by its change notice
}

void SettingsWindow::save() {
  const std::optional<Settings> next = settingsFrom(read(), shown_);
  if (!next) return;  // "Salvar" is disabled then; Enter gets here too
  const Error e = source_.save ? source_.save(*next) : Error("sem onde salvar");
  if (e) {
    SetWindowTextW(control(kSaveError), win::wide("Não salvou: " + e.message()).c_str());
    MessageBeep(MB_ICONWARNING);
    return;
  }
  DestroyWindow(window_);
}

void SettingsWindow::startListing() {
  {
    std::lock_guard<std::mutex> lock(listing_->mu);
    // One listing at a time: one still running posts here when it ends.
    if (listing_->running) return;
    listing_->running = true;
    listing_->done = false;
  }
  if (lister_.joinable()) lister_.join();  // it has ended
  lister_ = std::thread([state = listing_, list = source_.microphones] {
    std::vector<std::string> names = list ? list() : std::vector<std::string>{};
    std::lock_guard<std::mutex> lock(state->mu);
    state->names = std::move(names);
    state->running = false;
    state->done = true;
    if (state->target != nullptr) PostMessageW(state->target, kListedMessage, 0, 0);
  });
}

bool SettingsWindow::preTranslate(MSG& msg) {
  if (window_ == nullptr) return false;
  if (msg.hwnd != window_ && !IsChild(window_, msg.hwnd)) return false;
  return IsDialogMessageW(window_, &msg) != FALSE;
}

LRESULT SettingsWindow::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCCREATE:
      window_ = hwnd;  // the controls are made before CreateWindowExW returns
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == IDOK && code == BN_CLICKED) {
        if (IsWindowEnabled(control(IDOK))) save();
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        DestroyWindow(window_);
      } else if (id == kChoose && code == BN_CLICKED) {
        chooseFolder();
      } else if (code == EN_CHANGE) {
        check();
        SetWindowTextW(control(kSaveError), L"");
        if (id == kFolder) SetTimer(window_, kFolderTimer, kFolderDelayMs, nullptr);
      }
      return 0;
    }
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_TIMER:
      if (wparam == kFolderTimer) warnOfFolder();
      return 0;
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      const bool problem = id == kSaveError || id == kFileNotice || id == kFolderWarning || std::any_of(std::begin(kChecked), std::end(kChecked),
                                                           [id](const checkedField& c) { return c.problem == id; });
      const auto dc = reinterpret_cast<HDC>(wparam);
      if (problem) SetTextColor(dc, RGB(176, 0, 32));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case kListedMessage: {
      std::vector<std::string> names;
      {
        std::lock_guard<std::mutex> lock(listing_->mu);
        if (!listing_->done) return 0;
        names = listing_->names;
      }
      fillMicrophones(names);
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      makeFont();
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      MONITORINFO mi{};
      mi.cbSize = sizeof mi;
      GetMonitorInfoW(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), &mi);
      layout(mi.rcWork);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY: {
      std::lock_guard<std::mutex> lock(listing_->mu);
      listing_->target = nullptr;
      return 0;
    }
    case WM_NCDESTROY:
      window_ = nullptr;
      font_.reset();
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

}  // namespace gt
