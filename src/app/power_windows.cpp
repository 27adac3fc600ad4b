#include <windows.h>

#include "app/screen_text.h"

namespace gt {

text::Power systemPower() {
  SYSTEM_POWER_STATUS s{};
  if (!GetSystemPowerStatus(&s)) return text::Power::Battery;
  // 128: no system battery (a desktop), whatever the line status says.
  if (s.BatteryFlag != 255 && (s.BatteryFlag & 128) != 0) return text::Power::Mains;
  if (s.ACLineStatus == 1) return (s.BatteryFlag & 8) != 0 ? text::Power::Charging : text::Power::Mains;
  return text::Power::Battery;
}

}  // namespace gt
