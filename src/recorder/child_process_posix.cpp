// Child processes on POSIX systems, for the native build and its tests.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "recorder/child_process.h"

extern char** environ;

namespace gt {

namespace {

Error errnoError(const std::string& what, int code = errno) { return Error(what + ": " + std::strerror(code), code); }

// Owner of a file descriptor.
class fd {
 public:
  fd() = default;
  explicit fd(int v) : v_(v) {}
  ~fd() { reset(); }
  fd(fd&& o) noexcept : v_(o.release()) {}
  fd& operator=(fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  int get() const { return v_; }
  int release() {
    const int v = v_;
    v_ = -1;
    return v;
  }
  void reset(int v = -1) {
    if (v_ >= 0) ::close(v_);
    v_ = v;
  }

 private:
  int v_ = -1;
};

Error makePipe(fd& readEnd, fd& writeEnd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return errnoError("pipe");
  readEnd.reset(p[0]);
  writeEnd.reset(p[1]);
  return Error();
}

class posixChild final : public ChildProcess {
 public:
  posixChild(pid_t pid, fd input, fd output, std::function<void(std::string_view)> onOutput,
             std::function<void(int)> onExit)
      : pid_(pid), input_(std::move(input)) {
    reader_ = std::thread([this, out = std::move(output), onOutput = std::move(onOutput),
                           onExit = std::move(onExit)] {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(out.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (onOutput) onOutput(std::string_view(buf, static_cast<size_t>(n)));
      }
      if (onExit) onExit(exitStatus());
    });
  }
  ~posixChild() override {
    if (!waited_) {
      kill();
      wait();
    }
  }

  uint32_t pid() const override { return static_cast<uint32_t>(pid_); }

  Error writeInput(std::string_view bytes) override {
    if (input_.get() < 0) return Error("no input pipe");
    const ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
    if (n < 0) return errnoError("write");
    return Error();
  }

  int wait() override {
    const int status = exitStatus();
    // The reader ends after the child's output does; the child is reaped
    // only after that, so that the reader's own look at its exit never finds
    // it gone, and kill() never signals a reused id.
    if (reader_.joinable()) reader_.join();
    {
      std::lock_guard<std::mutex> lock(mu_);
      exited_ = true;
      int raw = 0;
      while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
      }
    }
    waited_ = true;
    return status;
  }

  void kill() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!exited_) ::kill(pid_, SIGKILL);
  }

 private:
  // Waits for the exit without reaping the child.
  int exitStatus() const {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    if (info.si_code == CLD_EXITED) return info.si_status;
    return 128 + info.si_status;
  }

  const pid_t pid_;
  fd input_;
  std::thread reader_;
  std::mutex mu_;
  bool exited_ = false;
  bool waited_ = false;
};

class posixLauncher final : public ProcessLauncher {
 public:
  posixLauncher() {
    // A write to the input of a child that has ended must fail, not end us.
    signal(SIGPIPE, SIG_IGN);
  }

  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    fd inRead, inWrite, outRead, outWrite;
    if (io.inputPipe) {
      if (Error e = makePipe(inRead, inWrite)) return e;
    } else {
      inRead.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (Error e = makePipe(outRead, outWrite)) return e;
    fd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, io.combineOutput ? outWrite.get() : devNull.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 2);

    std::vector<std::string> argStore;
    argStore.push_back(command.program);
    argStore.insert(argStore.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return errnoError("start " + command.program, rc);
    // Its first instants run at the program's own priority: this build
    // serves the tests and the native tools only.
    if (io.lowestPriority) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 19);
    // Only the child may hold its ends, or the reader never sees the end.
    inRead.reset();
    outWrite.reset();
    out = std::make_unique<posixChild>(pid, std::move(inWrite), std::move(outRead), io.onOutput,
                                       io.onExit);
    return Error();
  }
};

}  // namespace

ProcessLauncher& systemLauncher() {
  static posixLauncher launcher;
  return launcher;
}

}  // namespace gt
