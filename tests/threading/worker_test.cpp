/*
 * Tests the worker function table, the thread pool beneath the workers and ParallelFor. The tests
 * wrap callables as tasks through TaskOf, then check how errors are reported, that nested waits
 * come to an end, that idle threads use little processor time, and that indices are visited
 * exactly once.
 */
#include "threading/worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "threading/parallel_for.h"

namespace GXThreading {
namespace {

using Job = std::function<uint32_t()>;

// The task keeps only a pointer to the job, so the job must outlive every run; the non-const
// reference keeps temporaries out.
WorkerTask TaskOf(Job& job) {
  return {&job, [](void* context) { return (*static_cast<Job*>(context))(); }, "test"};
}

TEST(Worker, AnErrorIsStickyAndRefusesLaterTasks) {
  const std::pair<Job, uint32_t> failures[] = {
      {[] { return 6u; }, 6},
      {[]() -> uint32_t { throw QUOR::Impl::Exception(eQUORErrorEndOfData); }, eQUORErrorEndOfData},
      {[]() -> uint32_t { throw std::runtime_error("foreign"); }, eQUORErrorFailed}};
  for (const WorkerKind kind : {WorkerKind::kPool, WorkerKind::kInline}) {
    for (auto [failing, code] : failures) {
      WorkerFunctionTable table;
      FillWorkerFunctionTable(&table, kind);
      void* worker = table.create();
      EXPECT_EQ(table.wait(worker), 0u);

      std::atomic<int> runs = 0;
      Job counting = [&] { return ++runs, 0u; };
      const WorkerTask good = TaskOf(counting), bad = TaskOf(failing);
      EXPECT_EQ(table.schedule(worker, &good), 0u);
      EXPECT_EQ(table.schedule(worker, &bad), 0u);
      // The error code is expected in the upper 32 bits with the lower half zero: code 6 reads as
      // 25769803776.
      EXPECT_EQ(table.wait(worker), uint64_t{code} << 32);
      // The refused task must not run either, which is why `runs` is still 1 below.
      EXPECT_EQ(table.schedule(worker, &good), code);
      EXPECT_EQ(table.wait(worker), uint64_t{code} << 32);
      EXPECT_EQ(runs, 1);
      table.destroy(worker);
    }
  }
}

TEST(Worker, NestedWaitsFinishWithMoreClientsThanThreads) {
  for (const uint32_t threadCount : {0u, 1u, 3u}) {
    ThreadPool pool(threadCount);
    std::atomic<int> leaves = 0;
    const auto fanOut = [&](Job& job) {
      GenericWorker worker(pool);
      for (int i = 0; i < 20; ++i) worker.Schedule(TaskOf(job));
      return 0u;  // The worker's destructor waits.
    };
    Job leaf = [&] { return ++leaves, 0u; };
    // Each branch is itself a pool task that waits for 20 leaves. If waiting merely blocked, 12
    // clients with 20 branches each could tie up all of at most 3 threads.
    Job branch = [&] { return fanOut(leaf); };
    {
      // Leaving this scope joins the clients, so the count is final when it is checked.
      std::vector<std::jthread> clients;
      for (int i = 0; i < 12; ++i) clients.emplace_back([&] { fanOut(branch); });
    }
    EXPECT_EQ(leaves, 12 * 20 * 20);
  }
}

TEST(ThreadPool, RunsTasksUnaskedAndThenSleeps) {
  ThreadPool pool(3);
  GenericWorker worker(pool);
  std::atomic<int> arrived = 0;
  // No run returns before three have arrived, so the tasks must be running on three threads at
  // once.
  Job meeting = [&] {
    for (++arrived; arrived < 3;) std::this_thread::yield();
    return 0u;
  };
  // Gives the threads time to go idle, so that scheduling has to wake them.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 3; ++i) worker.Schedule(TaskOf(meeting));
  while (arrived < 3) std::this_thread::yield();
  // Called only after all three have met, so the tasks cannot have depended on Wait to start them.
  worker.Wait();

  // Measures processor time rather than elapsed time: threads that kept spinning through the 200
  // ms sleep would exceed the 100 ms allowed.
  const std::clock_t start = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(std::clock() - start, CLOCKS_PER_SEC / 10);
}

TEST(ParallelFor, VisitsEachIndexOnceWithASlotOfItsOwn) {
  std::vector<int> visits(5000);
  std::vector<int> perSlot(ParallelSlots(visits.size()));
  // The counters are plain ints, so this relies on no two threads sharing an index or a slot at
  // the same time; `at` throws for a slot beyond ParallelSlots.
  ParallelFor("test", visits.size(), [&](size_t index, size_t slot) {
    ++visits[index];
    ++perSlot.at(slot);
  });
  EXPECT_EQ(visits, std::vector<int>(5000, 1));
}

TEST(ParallelFor, ThrowsTheCodeOfAFailedCall) {
  const auto failAtLast = [](size_t index) {
    QUOR::Impl::Require(index != 99, eQUORErrorReadFailed);
  };
  EXPECT_EQ(QUOR::Impl::CatchError([&] { ParallelFor("test", 100, failAtLast); }),
            eQUORErrorReadFailed);
}

}  // namespace
}  // namespace GXThreading
