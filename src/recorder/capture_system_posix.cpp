// The native build records nothing: duplication is never offered there.
#include "recorder/capture.h"

namespace gt {

namespace {

class noDuplication final : public CaptureSystem {
 public:
  bool offersDuplication() override { return false; }
  std::optional<ScreenLayout> layout() override { return std::nullopt; }
  std::optional<CaptureRect> virtualScreen() override { return std::nullopt; }
  bool fellBackThisSession() override { return false; }
  void rememberFallback() override {}
};

}  // namespace

CaptureSystem& systemCapture() {
  static noDuplication capture;
  return capture;
}

}  // namespace gt
