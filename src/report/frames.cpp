#include "report/frames.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "child_process.h"

namespace gt::report {

namespace {

// A first frame of any size the encoder writes fits well within this.
constexpr size_t kMaxPicture = 8 * 1024 * 1024;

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

EncoderFrames::EncoderFrames(std::string encoder, ProcessLauncher& launcher, Clock& clock, Duration limit)
    : encoder_(std::move(encoder)), launcher_(launcher), clock_(clock), limit_(limit) {}

Error EncoderFrames::firstFrame(const std::string& recording, int width, std::string& jpeg) {
  // The picture is the only output: the encoder says nothing else, and its
  // exit status tells whether the file could be read.
  Command command{
      encoder_,
      {"-hide_banner", "-loglevel", "quiet", "-nostdin", "-i", recording, "-map", "0:v:0", "-frames:v", "1", "-vf",
       "scale=" + std::to_string(width) + ":-2", "-c:v", "mjpeg", "-q:v", "5", "-f", "image2pipe", "pipe:1"}};
  std::mutex mu;
  std::string out;
  bool tooLarge = false;
  ProcessIO io;
  io.combineOutput = true;
  io.onOutput = [&](std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mu);
    if (tooLarge || out.size() + bytes.size() > kMaxPicture) {
      tooLarge = true;
      return;
    }
    out.append(bytes);
  };
  std::unique_ptr<ChildProcess> child;
  if (Error e = launcher_.start(hideWindow(command), io, child)) return e;

  std::mutex doneMu;
  std::condition_variable doneCv;
  bool done = false;
  bool killed = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(doneMu);
    if (!clock_.waitFor(lock, doneCv, limit_, [&] { return done; })) {
      killed = true;
      child->kill();
    }
  });
  const int status = child->wait();
  {
    std::lock_guard<std::mutex> lock(doneMu);
    done = true;
  }
  doneCv.notify_all();
  watchdog.join();

  std::lock_guard<std::mutex> lock(mu);
  if (killed) return Error("o codificador passou do tempo e foi parado");
  if (status != 0) return Error("exit status " + std::to_string(status));
  int w = 0, h = 0;
  if (tooLarge || !jpegSize(out, w, h)) return Error("o codificador não deu uma imagem JPEG");
  jpeg = std::move(out);
  return {};
}

}  // namespace gt::report
