/*
 * Runs tasks for both kinds of worker and records their failures, and wraps the workers in plain
 * functions for callers that hold them as void pointers.
 */
#include "threading/worker.h"

#include "base/exception.h"

namespace GXThreading {
namespace {

template <class Kind>
void* CreateWorker() {
  // GenericWorker has two bases, so the address must be that of its Worker part before the type is
  // lost; the functions below cast back to exactly that.
  return static_cast<Worker*>(new Kind);
}

uint32_t ScheduleWorkerTask(void* worker, const WorkerTask* task) {
  return static_cast<Worker*>(worker)->Schedule(*task);
}

uint64_t WaitWorker(void* handle) {
  auto* worker = static_cast<Worker*>(handle);
  worker->Wait();
  // An error of 3 becomes 0x300000000, and success stays 0.
  return uint64_t{worker->GetError()} << 32;
}

void IgnoreWorker(void* /*worker*/) {}

void DestroyWorker(void* worker) { delete static_cast<Worker*>(worker); }

}  // namespace

void Worker::Run(const WorkerTask& task) noexcept {
  uint32_t status = 0;
  const QUORError thrown = QUOR::Impl::CatchError([&] { status = task.function(task.context); });
  // A task that threw returned no status, so the exception's code takes its place.
  if (thrown != eQUORErrorNone) status = thrown;
  if (status != 0) SetError(status);
}

uint32_t InlineWorker::Schedule(const WorkerTask& task) {
  const uint32_t error = GetError();
  if (error == 0) Run(task);
  return error;
}

uint32_t GenericWorker::Schedule(const WorkerTask& task) {
  // Only new tasks are refused; those already queued still run.
  const uint32_t error = GetError();
  if (error == 0) pool_.Submit(*this, task);
  return error;
}

void FillWorkerFunctionTable(WorkerFunctionTable* table, WorkerKind kind) {
  *table = {.create = kind == WorkerKind::kInline ? CreateWorker<InlineWorker>
                                                  : CreateWorker<GenericWorker>,
            .schedule = ScheduleWorkerTask,
            .wait = WaitWorker,
            .firstHook = IgnoreWorker,
            .secondHook = IgnoreWorker,
            .destroy = DestroyWorker};
}

}  // namespace GXThreading
