// The program's entry on Windows.

#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "recorder/encoder.h"
#include "recorder/child_process.h"
#include "app/platform_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int argc = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 0; i < argc; ++i) args.push_back(gt::win::narrow(argv[i]));
    LocalFree(argv);
  }
  gt::WindowsPlatform platform;
  gt::FFmpegRunner encoder(gt::systemLauncher());
  gt::App app(platform, gt::systemClock(), encoder, &gt::systemLauncher());
  return app.run(args);
}
