// Only one test fits in here: it must be the first to call the library.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "support/reading.h"
#include "support/samples.h"

namespace QUOR::Test {
namespace {

constexpr size_t kThreads = 32;
// The threads of a team do the same jobs in the same order, so they meet at whatever the library
// sets up on first use. The teams are meanwhile in different formats.
constexpr size_t kTeams = 16;

struct Job {
  std::string name;
  std::function<Reading()> run;
};

std::vector<Job> AllJobs() {
  std::vector<Job> jobs;
  for (const Sample& sample : Samples()) {
    for (const Way& way : WaysToRead(sample.format)) {
      jobs.push_back(
          {sample.name + " " + way.name, [&sample, way] { return Read(sample.file, way); }});
    }
  }
  for (const Recipe& recipe : Recipes()) {
    const auto encode = [&recipe] {
      Reading result;
      result.code = CodeOf([&] { result.answers.push_back({"file", recipe.Encode()}); });
      return result;
    };
    jobs.push_back({"writing " + recipe.name, encode});
  }
  return jobs;
}

using Results = std::vector<std::pair<size_t, Reading>>;

// Every team has its share of every format, and starts at another one.
Results DoShare(const std::vector<Job>& jobs, size_t team) {
  LibraryInstance* instance = nullptr;
  EXPECT_EQ(QUORCreateLibInstance(nullptr, nullptr, 0, &instance, 0), eQUORErrorNone);
  QUORDestroyLibInstance(instance);

  Results results;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const size_t job = (i + team * jobs.size() / kTeams) % jobs.size();
    if (job % kTeams == team) results.emplace_back(job, jobs[job].run());
  }
  return results;
}

TEST(ManyThreads, GetTheResultsOfASerialRunFromAColdStart) {
  const std::vector<Job> jobs = AllJobs();
  std::vector<Results> results(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      results[t] = DoShare(jobs, t % kTeams);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<Reading> serial;
  for (const Job& job : jobs) serial.push_back(job.run());
  for (const Results& ofThread : results) {
    for (const auto& [job, result] : ofThread) EXPECT_TRUE(result == serial[job]) << jobs[job].name;
  }
}

}  // namespace
}  // namespace QUOR::Test
