#include "threading/thread_pool.h"

#include <algorithm>
#include <chrono>

#include "platform/processor.h"

namespace GXThreading {
namespace {

// Waking a sleeping thread costs the waker a system call and the sleeper tens of microseconds.
// Codecs hand out tasks more often than that, so a thread looks out this long before it sleeps.
constexpr std::chrono::microseconds kSpinTime{60};

template <class Condition>
bool SpinUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QUOR::Impl::RelaxProcessor();
  }
  return true;
}

// The lock is only ever held for a few instructions, which is not worth sleeping for.
void Acquire(std::unique_lock<std::mutex>& lock) {
  if (!lock.try_lock() && !SpinUntil([&] { return lock.try_lock(); })) lock.lock();
}

}  // namespace

ThreadPool::ThreadPool(uint32_t threadCount) {
  try {
    for (uint32_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Serve(); });
  } catch (...) {
    Stop();
    throw;
  }
}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Stop() {
  {
    const Lock lock(mutex_);
    stopping_ = true;
  }
  workArrived_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::Submit(TaskOwner& owner, const WorkerTask& task) {
  if (threads_.empty()) return owner.Execute(task);

  Lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  queue_.push_back({&owner, task});
  ++owner.unfinished_;
  ++owner.queued_;
  const bool needsSleeper = ++queueLength_ > spinningThreads_;
  lock.unlock();
  if (needsSleeper) workArrived_.notify_one();
}

void ThreadPool::WaitFor(TaskOwner& owner) noexcept {
  const auto finishedOrRunnable = [&] { return owner.unfinished_ == 0 || owner.queued_ > 0; };
  while (owner.unfinished_ > 0) {
    if (SpinUntil(finishedOrRunnable) && owner.unfinished_ == 0) return;
    Lock lock(mutex_, std::defer_lock);
    Acquire(lock);
    ownerFinished_.wait(lock, finishedOrRunnable);
    if (owner.queued_ > 0) RunEntry(lock, std::ranges::find(queue_, &owner, &Entry::owner));
  }
}

void ThreadPool::Serve() {
  Lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      AwaitWork(lock);
    } else {
      RunEntry(lock, queue_.begin());
    }
  }
}

void ThreadPool::AwaitWork(Lock& lock) {
  ++spinningThreads_;
  lock.unlock();
  const bool sawWork = SpinUntil([&] { return queueLength_ > 0 && lock.try_lock(); });
  if (!sawWork) Acquire(lock);
  --spinningThreads_;
  if (!sawWork && queue_.empty() && !stopping_) workArrived_.wait(lock);
}

// Releases the lock while the task runs.
void ThreadPool::RunEntry(Lock& lock, const std::deque<Entry>::iterator& position) {
  const Entry entry = *position;
  queue_.erase(position);
  --queueLength_;
  --entry.owner->queued_;
  lock.unlock();
  entry.owner->Execute(entry.task);
  Acquire(lock);
  // The owner may be destroyed the moment that its count reaches zero.
  if (--entry.owner->unfinished_ == 0) ownerFinished_.notify_all();
}

ThreadPool& GetThreadPool() {
  // Never destroyed: host threads may still be decoding while the process exits.
  static auto* const pool = new ThreadPool(QUOR::Impl::GetProcessorCount() - 1);
  return *pool;
}

}  // namespace GXThreading
