/*
 * Runs both stages under one mutex, which is released around each stage call. The caller fills
 * slots in order, while tasks and the caller itself claim filled items in the same order. The end
 * index starts at the item count and drops on failure, which stops both sides.
 */
#include "jpeg/decode/pipeline.h"

#include <optional>

namespace GXJPEG::Impl::inline Decoding {

Pipeline::Pipeline(const GXJPEGTaskScheduler& scheduler, const char* taskName, uint32_t laneCount,
                   uint32_t slotCount)
    : scheduler_(scheduler),
      taskName_(taskName),
      laneCount_(laneCount),
      freeSlots_(0, slotCount),
      freeLanes_(1, laneCount) {}

void Pipeline::RunStages(uint32_t count, const Stages& stages) {
  auto task = [&] {
    Lock lock(mutex_);
    const uint32_t lane = freeLanes_.Take();
    while (ConsumeNext(lock, stages, lane)) continue;
    freeLanes_.Put(lane);
    --taskCount_;
  };
  std::optional<TaskGroup> tasks;
  if (laneCount_ > 1 && count > 1) tasks.emplace(scheduler_);

  Lock lock(mutex_);
  end_ = count;
  while (produced_ < end_) {
    if (freeSlots_.Size() == 0) {
      // With no slot free and nothing to claim, running tasks hold every slot, so one of them will
      // notify.
      if (!ConsumeNext(lock, stages, 0)) slotFreed_.wait(lock);
      continue;
    }
    ProduceNext(lock, stages);
    // With 4 lanes at most 3 tasks exist, since lane 0 is the caller's.
    if (tasks && taskCount_ + 1 < laneCount_ && produced_ - claimed_ > taskCount_) {
      // Counted before submitting, because a scheduler may run the task at once, and the task
      // lowers the count itself.
      ++taskCount_;
      RunUnlocked(lock, produced_ - 1, [&] { tasks->Submit(taskName_, task); });
    }
  }
  while (ConsumeNext(lock, stages, 0)) continue;
  lock.unlock();
  if (tasks) tasks->Wait();
  Require(status_ == eGXJPEGErrorNone, status_);
}

void Pipeline::ProduceNext(Lock& lock, const Stages& stages) {
  const uint32_t item = produced_;
  const uint32_t slot = freeSlots_.Take();
  RunUnlocked(lock, item, [&] { stages.Fill(item, slot); });
  // Published only after filling, so no consumer claims a half-filled slot.
  slotOfItem_[produced_++ % kMaxSlots] = slot;
}

bool Pipeline::ConsumeNext(Lock& lock, const Stages& stages, uint32_t lane) {
  if (claimed_ == produced_ || claimed_ >= end_) return false;
  const uint32_t item = claimed_++;
  const uint32_t slot = slotOfItem_[item % kMaxSlots];
  RunUnlocked(lock, item, [&] { stages.Use(item, slot, lane); });
  freeSlots_.Put(slot);
  slotFreed_.notify_one();
  return true;
}

template <class Stage>
void Pipeline::RunUnlocked(Lock& lock, uint32_t item, const Stage& stage) {
  lock.unlock();
  const GXJPEGError status = Guard(eGXJPEGErrorUnexpected, stage);
  lock.lock();
  // If item 7 fails and then item 5, the end becomes 5; a later failure of 6 changes nothing.
  if (status != eGXJPEGErrorNone && item < end_) {
    end_ = item;
    status_ = status;
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
