#include "base/win/job.h"

#include <mutex>

#include "base/log.h"

namespace gt {

namespace {

std::mutex jobMu;
// Never closed: the system closes it when the program ends, and then ends
// every process in it.
HANDLE processJob = nullptr;

}  // namespace

Error newKillOnCloseJob(win::ScopedHandle& job) {
  win::ScopedHandle h(CreateJobObjectW(nullptr, nullptr));
  if (!h.valid()) return win::lastError("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  static_assert(sizeof limits == 144, "the extended limits record of 64-bit Windows");
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(h.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return win::lastError("SetInformationJobObject");
  }
  job = std::move(h);
  return Error();
}

HANDLE programJob() {
  std::lock_guard<std::mutex> lock(jobMu);
  if (processJob == nullptr) {
    win::ScopedHandle job;
    if (Error e = newKillOnCloseJob(job)) {
      logf("sem job object: {}", e.message());
      return nullptr;
    }
    processJob = job.release();
  }
  return processJob;
}

Error joinProgramJob(HANDLE process) {
  HANDLE job = programJob();
  if (job == nullptr) return Error("sem job object");
  if (!AssignProcessToJobObject(job, process)) return win::lastError("AssignProcessToJobObject");
  return Error();
}

}  // namespace gt
