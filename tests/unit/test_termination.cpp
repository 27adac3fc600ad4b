// The task that answers a termination: started by the first request only.
#include "app/termination.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gt {
namespace {

// Counts the handler's runs and the tasks they ran on.
struct runs {
  std::atomic<int> count{0};
  std::thread::id on;
  std::function<void()> handler() {
    return [this] {
      on = std::this_thread::get_id();
      ++count;
    };
  }
};

TEST(TerminationTask, OneRunForManyRequestsOnATaskOfItsOwn) {
  runs r;
  {
    TerminationTask t;
    t.set(r.handler());
    EXPECT_EQ(r.count.load(), 0);  // nothing runs before a request
    t.request();
    t.request();
    t.end();
    EXPECT_EQ(r.count.load(), 1);
    EXPECT_NE(r.on, std::this_thread::get_id());
    t.request();
  }
  EXPECT_EQ(r.count.load(), 1);
}

TEST(TerminationTask, ARequestBeforeTheHandlerRunsItOnceItIsSet) {
  runs r;
  TerminationTask t;
  t.request();
  t.set(r.handler());
  t.end();
  EXPECT_EQ(r.count.load(), 1);
}

TEST(TerminationTask, NoRunAfterTheEnd) {
  runs r;
  TerminationTask t;
  t.set(r.handler());
  t.end();
  t.request();
  t.end();
  EXPECT_EQ(r.count.load(), 0);
}

// The end waits for a handler that runs: what it uses stays until it is done.
TEST(TerminationTask, TheEndWaitsForARunningHandler) {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false, release = false;
  std::atomic<bool> finished{false};
  TerminationTask t;
  t.set([&] {
    std::unique_lock<std::mutex> lock(mu);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    finished = true;
  });
  t.request();
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return started; });
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // real time: only lets end() begin to wait
    std::lock_guard<std::mutex> lock(mu);
    release = true;
    cv.notify_all();
  });
  t.end();
  EXPECT_TRUE(finished.load());
  releaser.join();
}

}  // namespace
}  // namespace gt
