#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace GXThreading {

struct WorkerTask {
  void* context;
  uint32_t (*function)(void* context);  // Answers 0 for success.
  const char* name;
};

// What the pool knows of a worker.
class TaskOwner {
 protected:
  virtual ~TaskOwner() = default;

 private:
  friend class ThreadPool;
  virtual void Execute(const WorkerTask& task) noexcept = 0;

  std::atomic<size_t> unfinished_{0};
  std::atomic<size_t> queued_{0};
};

// Threads that take tasks in the order of their arrival.
//
// Whoever waits runs the tasks it waits for, if no thread has started them. So a wait depends only
// on tasks that are running, which is why nested waits cannot deadlock however few threads there
// are; and a pool for n processors needs only n - 1 threads.
class ThreadPool {
 public:
  explicit ThreadPool(uint32_t threadCount);
  ~ThreadPool();

  // A pool without threads runs the task at once.
  void Submit(TaskOwner& owner, const WorkerTask& task);
  void WaitFor(TaskOwner& owner) noexcept;

 private:
  struct Entry {
    TaskOwner* owner;
    WorkerTask task;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Serve();
  void AwaitWork(Lock& lock);
  void RunEntry(Lock& lock, const std::deque<Entry>::iterator& position);
  void Stop();

  std::mutex mutex_;
  std::deque<Entry> queue_;
  std::atomic<size_t> queueLength_{0};  // For those who watch the queue without the lock.
  size_t spinningThreads_ = 0;
  bool stopping_ = false;
  std::condition_variable workArrived_;
  std::condition_variable ownerFinished_;
  std::vector<std::thread> threads_;
};

// The process-wide pool. It is created on first use and never destroyed.
ThreadPool& GetThreadPool();

}  // namespace GXThreading
