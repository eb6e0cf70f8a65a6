#pragma once

#include "formats/tiff/client_io.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl::Tiff {

// Compresses `count` tiles side by side, a batch at a time, and writes them in order from number
// `first` on. compress(index, worker, bytes) replaces the bytes by those of a tile; the worker,
// made by makeWorker(), is that thread's own.
template <class MakeWorker, class Compress>
void WriteTiles(OutputFile& file, uint64_t first, uint64_t count, uint64_t bytesPerTile,
                MakeWorker makeWorker, Compress compress) {
  constexpr uint64_t kBatchBytesPerThread = 1024 * 1024;
  file.Check(first + count <= UINT32_MAX);

  Vector<decltype(makeWorker())> workers;
  while (workers.size() < GXThreading::ParallelSlots(count)) workers.push_back(makeWorker());
  const uint64_t batchSize = workers.size() * CeilDivide(kBatchBytesPerThread, bytesPerTile);
  Vector<Bytes> batch(std::min(batchSize, count));

  for (uint64_t done = 0; done < count; done += batch.size()) {
    batch.resize(std::min<uint64_t>(batch.size(), count - done));
    GXThreading::ParallelFor("TiffEncode", batch.size(), [&](size_t i, size_t slot) {
      compress(done + i, workers[slot], batch[i]);
    });
    for (size_t i = 0; i < batch.size(); ++i) {
      file.WriteRawTile(static_cast<uint32_t>(first + done + i), batch[i]);
    }
  }
}

}  // namespace QUOR::Impl::Tiff
