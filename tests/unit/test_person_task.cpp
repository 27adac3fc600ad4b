// A task that waits for the person may outlive its owner: the owner's end
// never waits for the person, and the task touches nothing of the owner once
// it has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/person_task.h"

namespace gt {
namespace {

// A person who answers when the test says so.
class Person {
 public:
  void answer() {
    std::lock_guard<std::mutex> lock(mu_);
    answered_ = true;
    cv_.notify_all();
  }
  void waitForAnswer() {
    std::unique_lock<std::mutex> lock(mu_);
    asked_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return answered_; });
  }
  bool awaitAsked() {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return asked_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool asked_ = false, answered_ = false;
};

TEST(PersonTask, TheOwnerEndsWithoutWaitingForThePersonAndIsNotTouchedAfter) {
  auto person = std::make_shared<Person>();
  auto after = std::make_shared<std::atomic<int>>(0);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto task = std::make_unique<PersonTask>();
  ASSERT_TRUE(task->start([person, after, ended](PersonTask::Turn& turn) {
    const bool owned = turn.waitForPerson([&] { person->waitForAnswer(); });
    // The owner would be gone here: only what the body holds itself.
    if (!owned) {
      *ended = true;
      return;
    }
    ++*after;
  }));
  ASSERT_TRUE(person->awaitAsked());
  // The owner ends while the person has not answered, and does not wait.
  std::atomic<bool> gone{false};
  std::thread owner([&] {
    task.reset();
    gone = true;
  });
  for (int i = 0; i < 10000 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(gone);
  person->answer();
  owner.join();
  for (int i = 0; i < 10000 && !*ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(*ended);
  EXPECT_EQ(*after, 0);
}

TEST(PersonTask, TheOwnerWaitsForABodyAtWorkWhichThenAsksNothing) {
  std::atomic<bool> working{false}, release{false}, asked{false};
  std::atomic<int> finished{0};
  auto task = std::make_unique<PersonTask>();
  ASSERT_TRUE(task->start([&](PersonTask::Turn& turn) {
    working = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (turn.waitForPerson([&] { asked = true; })) ++finished;
  }));
  while (!working) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread ender([&] { task->end(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;  // the body's work ends while the owner is ending
  ender.join();    // and the owner waited for it
  EXPECT_FALSE(asked);
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(task->start([](PersonTask::Turn&) {}));  // nothing new after the end
}

TEST(PersonTask, OneBodyAtATime) {
  auto person = std::make_shared<Person>();
  PersonTask task;
  std::atomic<int> runs{0};
  ASSERT_TRUE(task.start([&, person](PersonTask::Turn& turn) {
    ++runs;
    EXPECT_TRUE(turn.waitForPerson([&] { person->waitForAnswer(); }));
  }));
  ASSERT_TRUE(person->awaitAsked());
  EXPECT_FALSE(task.start([&](PersonTask::Turn&) { ++runs; }));
  person->answer();
  task.wait();
  EXPECT_TRUE(task.start([&](PersonTask::Turn&) { ++runs; }));
  task.wait();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace gt
