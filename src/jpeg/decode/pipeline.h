#pragma once

#include <array>
#include <condition_variable>
#include <mutex>

#include "jpeg/task_group.h"

namespace GXJPEG::Impl::inline Decoding {

// Takes numbered items through two stages. The calling thread produces them in order, each into a
// free slot; tasks consume them behind it, each in a lane that no other running task has. The
// caller consumes too, in lane 0, whenever it has no slot to fill.
//
// No task ever waits, so it does not matter when the scheduler runs one: at once, or not before the
// end. An object runs once.
class Pipeline {
 public:
  static constexpr uint32_t kMaxLanes = 32;
  static constexpr uint32_t kMaxSlots = 3 * kMaxLanes;

  // Enough for the producer to stay ahead of every lane.
  static constexpr uint32_t SlotsFor(uint32_t lanes) { return lanes == 1 ? 1 : 3 * lanes; }

  Pipeline(const GXJPEGTaskScheduler& scheduler, const char* taskName, uint32_t laneCount,
           uint32_t slotCount = kMaxSlots);

  // Calls produce(item, slot) and then consume(item, slot, lane) for each item below `count`. If
  // any call throws, the items before it are still finished and the earliest failure is thrown.
  template <class Produce, class Consume>
  void Run(uint32_t count, const Produce& produce, const Consume& consume) {
    struct Bound final : Stages {
      Bound(const Produce& first, const Consume& second) : produce_(first), consume_(second) {}
      void Fill(uint32_t item, uint32_t slot) const override { produce_(item, slot); }
      void Use(uint32_t item, uint32_t slot, uint32_t lane) const override {
        consume_(item, slot, lane);
      }
      const Produce& produce_;
      const Consume& consume_;
    };
    RunStages(count, Bound(produce, consume));
  }

  // For items that need no first stage: calls body(item, lane).
  template <class Body>
  void ForEach(uint32_t count, const Body& body) {
    Run(
        count, [](uint32_t, uint32_t) {},
        [&](uint32_t item, uint32_t /*slot*/, uint32_t lane) { body(item, lane); });
  }

  // How many items, from the first on, have been through both stages.
  uint32_t FinishedCount() const { return end_; }

 private:
  using Lock = std::unique_lock<std::mutex>;

  struct Stages {
    virtual void Fill(uint32_t item, uint32_t slot) const = 0;
    virtual void Use(uint32_t item, uint32_t slot, uint32_t lane) const = 0;

   protected:
    ~Stages() = default;
  };

  // Hands out the number that came back last, whose memory is the most likely to be cached.
  class FreeList {
   public:
    FreeList(uint32_t first, uint32_t end) {
      while (end > first) Put(--end);
    }
    uint32_t Size() const { return size_; }
    uint32_t Take() { return numbers_[--size_]; }
    void Put(uint32_t number) { numbers_[size_++] = number; }

   private:
    std::array<uint32_t, kMaxSlots> numbers_;
    uint32_t size_ = 0;
  };

  void RunStages(uint32_t count, const Stages& stages);
  void ProduceNext(Lock& lock, const Stages& stages);
  bool ConsumeNext(Lock& lock, const Stages& stages, uint32_t lane);
  template <class Stage>
  void RunUnlocked(Lock& lock, uint32_t item, const Stage& stage);

  const GXJPEGTaskScheduler& scheduler_;
  const char* taskName_;
  const uint32_t laneCount_;

  std::mutex mutex_;
  std::condition_variable slotFreed_;
  FreeList freeSlots_;
  FreeList freeLanes_;
  std::array<uint32_t, kMaxSlots> slotOfItem_;  // A ring over the items that wait.
  uint32_t taskCount_ = 0;
  uint32_t produced_ = 0;
  uint32_t claimed_ = 0;
  uint32_t end_ = 0;  // A failure moves it back to the item that failed.
  GXJPEGError status_ = eGXJPEGErrorNone;
};

}  // namespace GXJPEG::Impl::inline Decoding
