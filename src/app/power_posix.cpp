#include "app/screen_text.h"

namespace gt {

text::Power systemPower() { return text::Power::Mains; }

}  // namespace gt
