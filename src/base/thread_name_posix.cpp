#include <pthread.h>

#include "base/thread_name.h"

namespace gt {

void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace gt
