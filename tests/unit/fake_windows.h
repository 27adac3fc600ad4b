// The windows on a simulated screen, for the private-window watch.
#pragma once

#include <mutex>
#include <vector>

#include "recorder/privacy.h"

namespace gt::test {

class FakeWindows final : public WindowLister {
 public:
  void candidates(const std::function<bool(std::string_view, std::string_view)>& matches, bool programs,
                  std::vector<SeenWindow>& windows) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++looks;
    windows.clear();
    for (const SeenWindow& w : windows_) {
      if (matches(programs ? w.program : std::string(), w.title)) windows.push_back(w);
    }
  }
  ScreenRect recordedArea() override { return ScreenRect{0, 0, 1280, 720}; }
  void set(std::vector<SeenWindow> windows) {
    std::lock_guard<std::mutex> lock(mu_);
    windows_ = std::move(windows);
  }
  int looks = 0;

 private:
  std::mutex mu_;
  std::vector<SeenWindow> windows_;
};

inline SeenWindow window(const std::string& program, const std::string& title) {
  return SeenWindow{program, title, false, false, ScreenRect{100, 100, 500, 400}};
}

}  // namespace gt::test
