#include <pthread.h>

#include "thread_name.h"

namespace gt {

void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace gt
