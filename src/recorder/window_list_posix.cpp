// The native build records no desktop: no windows, and no events to say so.
#include "recorder/window_list.h"

namespace gt {

namespace {

class noWindows final : public WindowLister {
 public:
  void candidates(WindowMatch&, bool, std::vector<SeenWindow>& windows) override {
    windows.clear();
  }
  ScreenRect recordedArea() override { return ScreenRect{}; }
};

}  // namespace

WindowLister& systemWindows() {
  static noWindows lister;
  return lister;
}

WindowEventsStart watchWindowEvents(std::function<void()>) { return WindowEventsStart{nullptr, Error()}; }

}  // namespace gt
