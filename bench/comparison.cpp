#include "comparison.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "support/encoding.h"
#include "support/files.h"
#include "support/host.h"

namespace QUOR::Bench {
namespace {

std::atomic<size_t> heldBytes{0};
std::atomic<size_t> peakBytes{0};

void* Counted(void* block) {
  const size_t held = heldBytes += malloc_usable_size(block);
  size_t peak = peakBytes;
  while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) continue;
  return block;
}

// glibc's malloc moves its own thresholds as blocks come and go: whether it hands a large block
// back to the system, and so whether the next decode takes fresh pages, each faulted in and
// zeroed, hangs on the order of every allocation the process has made. A decode of 16 megapixels
// then takes 60 ms or 100 ms by chance, and a change anywhere in the program can flip it. The
// thresholds are held where that heap keeps what a case frees: blocks beyond 32 MB (the most
// the moving threshold reaches) are mapped apart, and the heap gives memory back only beyond
// 128 MB, twice a 16-megapixel RGBA picture.
void SteadyHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void InstallMeasuringAllocator() {
  QUORLibInitCallBacks allocator;
  allocator.malloc = [](size_t size) { return Counted(std::malloc(size)); };
  allocator.calloc = [](size_t count, size_t size) { return Counted(std::calloc(count, size)); };
  allocator.free = [](void* block) {
    heldBytes -= malloc_usable_size(block);
    std::free(block);
  };
  LibraryInstance* instance = nullptr;
  Test::Check(QUORCreateLibInstance(&allocator, nullptr, 0, &instance, 0));
  QUORDestroyLibInstance(instance);
}

double SecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median time of at least three runs, and of as many more as fit into a third of a second.
// What takes more than two seconds is run once.
double MedianSeconds(const std::function<void()>& body) {
  const double warmUp = SecondsOf(body);
  if (warmUp > 2) return warmUp;
  std::vector<double> times;
  for (double total = 0; times.size() < 3 || total < 0.33; total += times.back()) {
    times.push_back(SecondsOf(body));
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

void Run(benchmark::State& state, const Case& description, const Contestants& contestants) {
  for ([[maybe_unused]] auto once : state) state.SetIterationTime(MedianSeconds(contestants.ours));
  if (contestants.peer) state.counters["peer_ms"] = 1e3 * MedianSeconds(contestants.peer);

  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  state.counters["limit"] =
      CPU_COUNT(&allowed) == 1 ? description.limitOnOneCore : description.limit;
  state.SetLabel(description.peer + " | " + (contestants.remark ? contestants.remark() : ""));
}

// Prints a Markdown table.
class RatioReporter : public benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override {
    std::puts(
        "| case | ours, ms | peer, ms | ratio | goal | peer | remark "
        "|\n|---|---|---|---|---|---|---|");
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double ours = run.GetAdjustedRealTime();
      std::printf("| %s | %.3f | ", run.run_name.function_name.c_str(), ours);
      if (const auto peer = run.counters.find("peer_ms"); peer != run.counters.end()) {
        const double ratio = ours / peer->second, limit = run.counters.at("limit");
        std::printf("%.3f | %.2f | ", peer->second.value, ratio);
        if (limit != 0) std::printf("%.2f%s", limit, ratio > limit ? " **missed**" : "");
      } else {
        std::printf(" | | ");
      }
      std::printf(" | %s |\n", run.report_label.c_str());
      std::fflush(stdout);
    }
  }
};

uint32_t Mirrored(uint32_t position, uint32_t length) {
  position %= 2 * length;
  return position < length ? position : 2 * length - 1 - position;
}

}  // namespace

Comparison::Comparison(const Case& description, std::function<Contestants()> prepare) {
  const auto run = [description, prepare = std::move(prepare)](benchmark::State& state) {
    Run(state, description, prepare());
  };
  benchmark::RegisterBenchmark(description.name.c_str(), run)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

Test::Image Mosaic(QUORDimension size) {
  const Test::Image& tile = Test::Photograph();
  Test::Image mosaic = Test::Image::Blank(size, 3);
  for (uint32_t y = 0; y < size.height; ++y) {
    const uint8_t* row = tile.Row(Mirrored(y, tile.size.height));
    for (uint32_t x = 0; x < size.width; ++x) {
      std::copy_n(row + size_t{3} * Mirrored(x, tile.size.width), 3, mosaic.Row(y) + size_t{3} * x);
    }
  }
  return mosaic;
}

const Test::Image& LargePhotograph() {
  const QUORDimension tile = Test::Photograph().size;
  static const Test::Image mosaic = Mosaic({2 * tile.width, 2 * tile.height});
  return mosaic;
}

size_t PeakMemoryOf(const std::function<void()>& body) {
  const size_t before = peakBytes = heldBytes.load();
  body();
  return peakBytes - before;
}

}  // namespace QUOR::Bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QUOR::Bench::SteadyHeap();
  QUOR::Bench::InstallMeasuringAllocator();
  QUOR::Test::ReadOnlyPixels::Guard(false);
  QUOR::Bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}
