/*
 * Runs jobs on a worker made through the caller's function table, and turns a failed job's status
 * back into an exception.
 */
#include "jpeg/task_group.h"

namespace GXJPEG::Impl {

bool IsComplete(const GXJPEGTaskScheduler& scheduler) {
  return scheduler.create && scheduler.schedule && scheduler.wait && scheduler.destroy;
}

TaskGroup::TaskGroup(const GXJPEGTaskScheduler& scheduler) : scheduler_(scheduler) {
  Require(IsComplete(scheduler), eGXJPEGErrorInvalidTaskScheduler);
  worker_ = scheduler_.create();
}

TaskGroup::~TaskGroup() {
  // The status is dropped here, since a destructor must not throw.
  scheduler_.wait(worker_);
  scheduler_.destroy(worker_);
}

void TaskGroup::Wait() {
  // The status is in the upper half: 0xFFFFFF94 there is -108.
  const auto status = static_cast<GXJPEGError>(scheduler_.wait(worker_) >> 32);
  Require(status == eGXJPEGErrorNone, status);
}

}  // namespace GXJPEG::Impl
