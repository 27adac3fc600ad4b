// A task of its own that may wait for the person (a question, a message
// box, a window) and so may outlive the object that started it: the object's
// end does not wait for the person, and the task, once told so, touches
// nothing of the object any more.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace gt {

class PersonTask {
 public:
  // What the task's body holds of its own.
  class Turn {
   public:
    // Runs wait (which waits for the person) unless the owner is ending;
    // true when the owner is still there afterwards. On false the body must
    // return at once and touch nothing of the owner.
    [[nodiscard]] bool waitForPerson(const std::function<void()>& wait);

   private:
    friend class PersonTask;
    struct shared;
    explicit Turn(std::shared_ptr<shared> s) : s_(std::move(s)) {}
    std::shared_ptr<shared> s_;
  };

  PersonTask() = default;
  PersonTask(const PersonTask&) = delete;
  PersonTask& operator=(const PersonTask&) = delete;
  ~PersonTask() { end(); }

  // Runs body on a task of its own; false, and nothing run, while an earlier
  // body has not returned or after end.
  bool start(std::function<void(Turn&)> body);
  // Waits for the body that runs, if any (tests, and the owner's own order).
  void wait();
  // The owner ends: waits for a body that works, leaves one that waits for
  // the person. The owner calls it before the members its body uses go.
  void end();

 private:
  std::shared_ptr<Turn::shared> s_ = makeShared();
  std::thread thread_;
  static std::shared_ptr<Turn::shared> makeShared();
};

}  // namespace gt
