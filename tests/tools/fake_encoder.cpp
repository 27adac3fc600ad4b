// A stand-in for the encoder in tests: it takes the encoder's command line and
// behaves as the test asks through environment variables, so that an encoder
// run can be watched without capturing any video.
//
//   GT_FAKE_FLOOD      print this many bytes of filler lines on the error output
//   GT_FAKE_STDERR     then print this text and a line feed on the error output
//   GT_FAKE_ARGS_FILE  then write the arguments received, one per line (UTF-8)
//   GT_FAKE_EXIT       exit at once with this status (after the lines above)
//   GT_FAKE_HEIR       "1" (Windows): before that exit, start a hidden copy of
//                      this program that holds the error output open for
//                      GT_FAKE_LIFE seconds, as a process that inherited it would
//   GT_FAKE_Q          "ignore": take no notice of q (the default exits 0 on q)
//   GT_FAKE_MKV        "grow": keep appending to the file of the output pattern
//                      (the last argument, % sequences expanded) every 100 ms;
//                      "once": write it once and leave it alone
//   GT_FAKE_PROGRESS   print a block of progress (as -progress pipe:1 does) on
//                      the standard output every 500 ms; its frame count
//                      grows for this many seconds, then stands still, as
//                      the real one's does when the screen grabber gets no
//                      frame while the microphone's sound goes on
//   GT_FAKE_DEVICES    the device listing printed for -list_devices (a default
//                      listing with one audio device otherwise)
//   GT_FAKE_HANG       "1": after the device listing, or after the lines above
//                      when not listing, wait to be killed
//   GT_FAKE_CRASH      "1": crash (an invalid memory access) once started, after
//                      the lines above and the first write of GT_FAKE_MKV
//   GT_FAKE_LIFE       seconds after which it ends in any case (60 when unset)
//   GT_FAKE_JOB_FILE   (Windows) append "1" to this file when this process
//                      runs in a job object, "0" when not, once started
//   GT_FAKE_PLAN       a file of one line per recording run: the run takes
//                      the next line, whose NAME=VALUE pairs, separated by
//                      tabs, stand in for the variables above; runs after the
//                      last line take none. A device listing reads the line
//                      of the run that follows it without taking it. The
//                      runs taken so far are counted in PLAN.runs.
//
// Without q it ends when its input closes, and after GT_FAKE_LIFE in any
// case, so that a broken test never leaves it behind for long.
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <io.h>
#include <fcntl.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The variables of this run's line of the plan, which stand in for the
// environment's.
std::vector<std::pair<std::string, std::string>> planned;

std::string environment(const char* name) {
#ifdef _WIN32
  std::wstring wname(name, name + std::char_traits<char>::length(name));
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), buf, 32768);
  if (n == 0 || n >= 32768) return "";
  const int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  return out;
#else
  const char* v = std::getenv(name);
  return v ? v : "";
#endif
}

std::string env(const char* name) {
  for (const auto& [key, value] : planned) {
    if (key == name) return value;
  }
  return environment(name);
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  // The arguments as the Windows convention gives them back, in UTF-8.
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 1; w && i < n; ++i) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(len > 0 ? len - 1 : 0), '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, w[i], -1, s.data(), len, nullptr, nullptr);
    out.push_back(s);
  }
  LocalFree(w);
#else
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
#endif
  return out;
}

void printErr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string expandTime(const std::string& pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buf[1024];
  const size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &local);
  return n ? std::string(buf, n) : pattern;
}

void appendTo(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  const int len = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, w.data(), len);
  FILE* f = _wfopen(w.c_str(), L"ab");
#else
  FILE* f = std::fopen(path.c_str(), "ab");
#endif
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string readAll(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Reads the next line of the plan, when there is one, and takes it (counts
// it) unless asked only to look; one encoder runs at a time, so counting in a
// file is enough.
void readPlannedRun(bool take) {
  const std::string plan = environment("GT_FAKE_PLAN");
  if (plan.empty()) return;
  const std::string counter = plan + ".runs";
  const long taken = std::atol(readAll(counter).c_str());
  if (FILE* f = take ? std::fopen(counter.c_str(), "wb") : nullptr) {
    std::fprintf(f, "%ld", taken + 1);
    std::fclose(f);
  }
  const std::string lines = readAll(plan);
  size_t from = 0;
  for (long i = 0; i < taken && from < lines.size(); ++i) {
    const size_t lf = lines.find('\n', from);
    from = lf == std::string::npos ? lines.size() : lf + 1;
  }
  if (from >= lines.size()) return;
  size_t lf = lines.find('\n', from);
  if (lf == std::string::npos) lf = lines.size();
  const std::string line = lines.substr(from, lf - from);
  for (size_t at = 0; at < line.size();) {
    size_t tab = line.find('\t', at);
    if (tab == std::string::npos) tab = line.size();
    const std::string pair = line.substr(at, tab - at);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) planned.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    at = tab + 1;
  }
}

// An invalid memory access, as a crash of the real encoder would be. On
// Windows it ends the way it does on a machine without a debugger or crash
// dialog: at once, with the exception code as the exit status. (A Wine
// prefix would otherwise start its debugger, which keeps the process.)
void crash() {
#ifdef _WIN32
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
#endif
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// In the shape of the FFmpeg 7.1 that we ship: each device marked with its
// kinds.
const char* kDefaultDevices =
    "[dshow @ 0000000000a1b2c3] \"Integrated Camera\" (video)\r\n"
    "[dshow @ 0000000000a1b2c3]   Alternative name \"@device_pnp_\\\\?\\usb#vid_04f2\"\r\n"
    "[dshow @ 0000000000a1b2c3] \"Microfone (Realtek(R) Audio)\" (audio)\r\n"
    "[dshow @ 0000000000a1b2c3]   Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{1}\"\r\n"
    "[in#0 @ 0000000000a1b2d0] Error opening input: Immediate exit requested\r\n"
    "Error opening input file dummy.\r\n";

}  // namespace

#ifdef _WIN32
// A copy of this program that inherits the error output and only waits: its
// own GT_FAKE_EXIT and GT_FAKE_HEIR are cleared, its input is none.
void startHeir() {
  SetEnvironmentVariableW(L"GT_FAKE_EXIT", nullptr);
  SetEnvironmentVariableW(L"GT_FAKE_HEIR", nullptr);
  SetEnvironmentVariableW(L"GT_FAKE_Q", L"ignore");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args = arguments(argc, argv);
  bool listing = false;
  for (const std::string& a : args) listing = listing || a == "-list_devices";
  readPlannedRun(!listing);
#ifdef _WIN32
  if (const std::string file = env("GT_FAKE_JOB_FILE"); !file.empty()) {
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    appendTo(file, inJob ? "1" : "0");
  }
#endif
  if (listing) {
    const std::string devices = env("GT_FAKE_DEVICES");
    printErr(devices.empty() ? kDefaultDevices : devices);
  }
  if (const std::string flood = env("GT_FAKE_FLOOD"); !flood.empty()) {
    // Lines of 99 x and a line feed, written 64 KiB at a time.
    long long left = std::atoll(flood.c_str());
    std::string block;
    while (block.size() < 65536) block += std::string(99, 'x') + "\n";
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
      std::string part = block.substr(0, n);
      part.back() = '\n';
      printErr(part);
      left -= static_cast<long long>(n);
    }
  }
  if (const std::string line = env("GT_FAKE_STDERR"); !line.empty()) printErr(line + "\n");
  // Written after the output above, so that a test that sees the file knows
  // that the output was sent.
  if (const std::string file = env("GT_FAKE_ARGS_FILE"); !file.empty()) {
    std::string text;
    for (const std::string& a : args) text += a + "\n";
    appendTo(file + ".part", text);
    std::rename((file + ".part").c_str(), file.c_str());
  }
  if (env("GT_FAKE_HANG") == "1") std::this_thread::sleep_for(std::chrono::seconds(60));
  if (listing) return 1;
  // Taken as unsigned, so that a Windows status such as 3221225477 fits.
  if (const std::string status = env("GT_FAKE_EXIT"); !status.empty()) {
#ifdef _WIN32
    if (env("GT_FAKE_HEIR") == "1") startHeir();
#endif
    return static_cast<int>(std::strtoul(status.c_str(), nullptr, 10));
  }

  std::atomic<bool> stop{false};
  std::thread writer;
  const std::string mkv = env("GT_FAKE_MKV");
  if (!mkv.empty() && !args.empty()) {
    const std::string path = expandTime(args.back());
    appendTo(path, "\x1a\x45\xdf\xa3");  // the Matroska magic, for looks
    if (env("GT_FAKE_CRASH") == "1") crash();
    if (mkv == "grow") {
      writer = std::thread([&stop, path] {
        while (!stop) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          appendTo(path, std::string(64, '\0'));
        }
      });
    }
  }

  std::thread progress;
  if (const std::string videoFor = env("GT_FAKE_PROGRESS"); !videoFor.empty()) {
    const long frameSeconds = std::atol(videoFor.c_str());
    progress = std::thread([&stop, frameSeconds] {
      long frames = 0;
      const auto start = std::chrono::steady_clock::now();
      while (!stop) {
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(frameSeconds)) ++frames;
        const std::string block = "frame=" + std::to_string(frames) +
                                  "\nfps=2.0\nstream_0_0_q=28.0\nbitrate=N/A\ntotal_size=N/A\nout_time_us=0\n"
                                  "out_time_ms=0\nout_time=00:00:00.000000\ndup_frames=0\ndrop_frames=0\n"
                                  "speed=1x\nprogress=continue\n";
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
  }

  if (env("GT_FAKE_CRASH") == "1") crash();
  const bool ignoreQ = env("GT_FAKE_Q") == "ignore";
  const std::string life = env("GT_FAKE_LIFE");
  const long lifeSeconds = life.empty() ? 60 : std::atol(life.c_str());
  std::thread deadline([lifeSeconds] {
    std::this_thread::sleep_for(std::chrono::seconds(lifeSeconds));
    std::_Exit(3);
  });
  deadline.detach();  // ends with the process
  int status = 0;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) {
      if (ignoreQ) std::this_thread::sleep_for(std::chrono::seconds(60));
      break;
    }
    if (c == 'q' && !ignoreQ) break;
  }
  stop = true;
  if (writer.joinable()) writer.join();
  if (progress.joinable()) progress.join();
  return status;
}
