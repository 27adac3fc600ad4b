// The windows on a simulated screen, for the private-window watch.
#pragma once

#include <mutex>
#include <vector>

#include "recorder/privacy.h"

namespace gt::test {

class FakeWindows final : public WindowLister {
 public:
  void candidates(WindowMatch& match, bool programs, std::vector<SeenWindow>& windows) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++looks;
    windows.clear();
    for (const SeenWindow& w : windows_) {
      const std::string program = programs ? w.program : std::string();
      if (!match.worthALook(program)) continue;
      const bool title = match.titleCounts(program);
      titlesRead += title;
      if (match.matches(program, title ? w.title : std::string())) windows.push_back(w);
    }
  }
  ScreenRect recordedArea() override { return ScreenRect{0, 0, 1280, 720}; }
  void set(std::vector<SeenWindow> windows) {
    std::lock_guard<std::mutex> lock(mu_);
    windows_ = std::move(windows);
  }
  int looks = 0;
  int titlesRead = 0;

 private:
  std::mutex mu_;
  std::vector<SeenWindow> windows_;
};

inline SeenWindow window(const std::string& program, const std::string& title) {
  return SeenWindow{program, title, false, false, ScreenRect{100, 100, 500, 400}};
}

}  // namespace gt::test
