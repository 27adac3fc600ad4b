#include "report/frames.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "recorder/child_process.h"
#include "base/files.h"

namespace gt::report {

namespace {

// A first frame of any size the encoder writes fits well within this.
constexpr size_t kMaxPicture = 8 * 1024 * 1024;

// What comes before each input: its container, so that the encoder does not
// guess one from the bytes, and local files only.
void addInput(std::vector<std::string>& args, const std::string& path) {
  args.insert(args.end(), {"-protocol_whitelist", "file", "-f", "matroska", "-i", path});
}

uint32_t be16(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}

}  // namespace

bool jpegSize(std::string_view jpeg, int& width, int& height) {
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF || static_cast<unsigned char>(jpeg[1]) != 0xD8) {
    return false;
  }
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return false;
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the image data
    const size_t length = be16(jpeg, at + 2);
    if (length < 2 || at + 2 + length > jpeg.size()) return false;
    // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7) return false;
      height = static_cast<int>(be16(jpeg, at + 5));
      width = static_cast<int>(be16(jpeg, at + 7));
      return width > 0 && height > 0;
    }
    at += 2 + length;
  }
  return false;
}

void Hurry::set(Duration writeBy) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = true;
    if (writeBy < writeBy_.load()) writeBy_ = writeBy;
  }
  cv_.notify_all();
}

bool Hurry::waitFor(Clock& clock, Duration d, const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> lock(mu_);
  clock.waitFor(lock, cv_, d, [&] { return ready() || set_.load(); });
  return ready();
}

void Hurry::change(const std::function<void()>& what) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    what();
  }
  cv_.notify_all();
}

EncoderFrames::EncoderFrames(std::string encoder, ProcessLauncher& launcher, Clock& clock, Duration limit)
    : encoder_(std::move(encoder)), launcher_(launcher), clock_(clock), limit_(limit) {}

bool EncoderFrames::stopNow(const FrameStop& stop) {
  if (stop.hurry != nullptr && stop.hurry->isSet()) return true;
  return stop.deadline != Duration::max() && clock_.monotonic() >= stop.deadline;
}

Error EncoderFrames::run(const std::vector<std::string>& args, Duration limit, const FrameStop& stop,
                         std::string* output, bool& stopped) {
  stopped = false;
  if (stopNow(stop)) {
    stopped = true;
    return Error("sem tempo para a imagem");
  }
  // The run ends at its own limit or at the stop, whichever comes first.
  Duration wait = limit;
  bool waitIsStop = false;
  if (stop.deadline != Duration::max() && stop.deadline - clock_.monotonic() < wait) {
    wait = stop.deadline - clock_.monotonic();
    waitIsStop = true;
  }
  std::mutex mu;
  std::string out;
  bool tooLarge = false;
  ProcessIO io;
  io.combineOutput = output != nullptr;
  io.inJob = true;
  io.onOutput = [&](std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mu);
    if (tooLarge || out.size() + bytes.size() > kMaxPicture) {
      tooLarge = true;
      return;
    }
    out.append(bytes);
  };
  std::unique_ptr<ChildProcess> child;
  if (Error e = launcher_.start(hideWindow(Command{encoder_, args}), io, child)) return e;

  // Without a hurry of the caller's, one of its own to wait on.
  Hurry own;
  Hurry& hurry = stop.hurry != nullptr ? *stop.hurry : own;
  bool done = false;
  bool killed = false;
  std::thread watchdog([&] {
    if (hurry.waitFor(clock_, wait, [&] { return done; })) return;
    // Only this task writes these, and only before the join below.
    if (hurry.isSet() || waitIsStop) {
      stopped = true;
    } else {
      killed = true;
    }
    child->kill();
  });
  const int status = child->wait();
  hurry.change([&] { done = true; });
  watchdog.join();

  std::lock_guard<std::mutex> lock(mu);
  if (stopped) return Error("sem tempo para a imagem");
  if (killed) return Error("o codificador passou do tempo e foi parado");
  if (status != 0) return Error("exit status " + std::to_string(status));
  if (tooLarge) return Error("o codificador deu uma imagem grande demais");
  if (output != nullptr) *output = std::move(out);
  return {};
}

FrameResult EncoderFrames::one(const FrameRequest& request, const FrameStop& stop) {
  // The picture is the only output: the encoder says nothing else, and its
  // exit status tells whether the file could be read.
  FrameResult result;
  std::string out;
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "quiet", "-nostdin"};
  addInput(args, request.recording);
  args.insert(args.end(), {"-map", "0:v:0", "-frames:v", "1", "-vf", "scale=" + std::to_string(request.width) + ":-2",
                           "-c:v", "mjpeg", "-q:v", "5", "-f", "image2pipe", "pipe:1"});
  result.error = run(args, limit_, stop, &out, result.stopped);
  int w = 0, h = 0;
  if (!result.error && !jpegSize(out, w, h)) result.error = Error("o codificador não deu uma imagem JPEG");
  if (!result.error) result.jpeg = std::move(out);
  return result;
}

std::vector<FrameResult> EncoderFrames::firstFrames(const std::vector<FrameRequest>& requests, const FrameStop& stop) {
  std::vector<FrameResult> results(requests.size());
  std::vector<bool> made(requests.size(), false);
  if (requests.size() > 1) {
    // Names no other run uses: this process's own random part and a count.
    static std::atomic<uint64_t> runs{0};
    static const uint64_t process =
        (static_cast<uint64_t>(std::random_device{}()) << 32) | static_cast<uint64_t>(std::random_device{}());
    const uint64_t serial = runs++;
    std::vector<std::string> args = {"-hide_banner", "-loglevel", "quiet", "-nostdin"};
    std::vector<std::string> files;
    for (const FrameRequest& r : requests) addInput(args, r.recording);
    for (size_t k = 0; k < requests.size(); ++k) {
      files.push_back(joinPath(tempFolder(), fmt::format("gravador-tavu-quadro-{:016x}-{}-{}.jpg", process, serial, k)));
      args.insert(args.end(), {"-map", std::to_string(k) + ":v:0", "-frames:v", "1", "-vf",
                               "scale=" + std::to_string(requests[k].width) + ":-2", "-c:v", "mjpeg", "-q:v", "5",
                               "-f", "image2", "-update", "1", "-y", files.back()});
    }
    bool stopped = false;
    const Error e = run(args, limit_ * 2, stop, nullptr, stopped);
    for (size_t k = 0; k < files.size(); ++k) {
      std::string jpeg;
      int w = 0, h = 0;
      const std::optional<uint64_t> size = fileSize(files[k]);
      if (!e && size && *size <= kMaxPicture && !readFile(files[k], jpeg) && jpegSize(jpeg, w, h)) {
        results[k].jpeg = std::move(jpeg);
        made[k] = true;
      }
      (void)removeFile(files[k]);
    }
  }
  for (size_t k = 0; k < requests.size(); ++k) {
    if (made[k]) continue;
    if (stopNow(stop)) {
      results[k] = FrameResult{"", Error("sem tempo para a imagem"), true};
    } else {
      results[k] = one(requests[k], stop);
    }
  }
  return results;
}

}  // namespace gt::report
