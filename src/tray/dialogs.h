// The start notice's question, in a message box.
#pragma once

#include <string>

namespace gt {

class Desktop;

// 0 start recording, 1 not now (Cancel or closed), 2 the box failed.
int confirmStart(Desktop& desktop, const std::string& notice);

}  // namespace gt
