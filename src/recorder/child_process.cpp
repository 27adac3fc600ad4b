#include "recorder/child_process.h"

namespace gt {

Command hideWindow(Command command) {
  command.hidden = true;
  return command;
}

}  // namespace gt
