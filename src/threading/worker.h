#pragma once

// Workers: groups of tasks that are scheduled one by one and waited for together.

#include <atomic>
#include <cstdint>

#include "threading/thread_pool.h"

namespace GXThreading {

// A worker's error is sticky: once a task has failed, later ones are refused with its status. A
// task that throws has failed with the exception's code.
class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  virtual ~Worker() = default;

  // Runs or queues the task and answers 0, or drops it and answers the worker's error.
  virtual uint32_t Schedule(const WorkerTask& task) = 0;
  // Returns when every scheduled task has finished.
  virtual void Wait() = 0;

  uint32_t GetError() const { return error_.load(std::memory_order_acquire); }
  void SetError(uint32_t error) { error_.store(error, std::memory_order_release); }

 protected:
  void Run(const WorkerTask& task) noexcept;

 private:
  std::atomic<uint32_t> error_{0};
};

// Runs each task at once on the caller's thread.
class InlineWorker final : public Worker {
 public:
  uint32_t Schedule(const WorkerTask& task) override;
  void Wait() override {}
};

// Runs its tasks on the pool. A task may wait for another worker, and may schedule on its own, but
// must not block until a sibling starts: they may run one after the other on one thread.
class GenericWorker final : public Worker, private TaskOwner {
 public:
  explicit GenericWorker(ThreadPool& pool = GetThreadPool()) : pool_(pool) {}
  ~GenericWorker() override { pool_.WaitFor(*this); }

  uint32_t Schedule(const WorkerTask& task) override;
  void Wait() override { pool_.WaitFor(*this); }

 private:
  void Execute(const WorkerTask& task) noexcept override { Run(task); }

  ThreadPool& pool_;
};

// Workers behind plain functions: the form in which the JPEG engine is given its scheduler.
struct WorkerFunctionTable {
  void* (*create)();
  uint32_t (*schedule)(void* worker, const WorkerTask* task);
  uint64_t (*wait)(void* worker);  // The worker's error is in the high 32 bits.
  void (*firstHook)(void* worker);
  void (*secondHook)(void* worker);
  void (*destroy)(void* worker);
};

enum class WorkerKind : uint32_t { kPool = 0, kInline = 3 };

void FillWorkerFunctionTable(WorkerFunctionTable* table, WorkerKind kind);

}  // namespace GXThreading
