#pragma once

#include "jpeg/exception.h"
#include "jpeg/records.h"

namespace GXJPEG::Impl {

// A worker of the caller's scheduler. It waits for its tasks before it goes, so declare it after
// the data that they use.
class TaskGroup {
 public:
  // Throws eGXJPEGErrorInvalidTaskScheduler for an incomplete scheduler.
  explicit TaskGroup(const GXJPEGTaskScheduler& scheduler);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup();

  // Has job() called, perhaps at once and perhaps not before Wait. The job is not copied. After a
  // job has thrown, later ones are dropped.
  template <class Job>
  void Submit(const char* name, Job& job) {
    const auto run = [](void* context) {
      return static_cast<uint32_t>(Guard(eGXJPEGErrorUnexpected, *static_cast<Job*>(context)));
    };
    const GXJPEGTask task = {&job, run, name};
    scheduler_.schedule(worker_, &task);
  }

  // Waits for every job, then throws what a failed one threw.
  void Wait();

 private:
  GXJPEGTaskScheduler scheduler_;
  void* worker_;
};

bool IsComplete(const GXJPEGTaskScheduler& scheduler);

}  // namespace GXJPEG::Impl
