#include "text/screen_reading.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "base/files.h"
#include "base/log.h"
#include "base/recording_name.h"
#include "base/times.h"
#include "journals/activity.h"
#include "text/gray_image.h"
#include "text/text_journal.h"

namespace gt::text {

namespace {

constexpr Duration kPoll = std::chrono::milliseconds(100);
// Decoded frames waiting to be looked at: a few, then the decoder waits.
constexpr size_t kMaxPendingBytes = 16u << 20;
// A frame the reader has not answered in this long is given up on.
constexpr Duration kReaderAnswer = std::chrono::seconds(60);
// Progress of frames skipped is written every so many of them.
constexpr int kSaveEvery = 30;

int secondOfDay(const Time& t) {
  const Civil c = civil(t);
  return c.hour * 3600 + c.minute * 60 + c.second;
}

// The seconds into a recording at which its day's activity journal has a
// line (a change of window, or of what kept it from recording).
std::vector<int> windowChanges(const std::string& folder, const std::string& user, const Time& start) {
  std::vector<int> changes;
  const int from = secondOfDay(start);
  TextLineSplitter splitter([&](std::string_view line) {
    if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != '\t') return;
    int h = 0, m = 0, s = 0;
    if (std::from_chars(line.data(), line.data() + 2, h).ec != std::errc() ||
        std::from_chars(line.data() + 3, line.data() + 5, m).ec != std::errc() ||
        std::from_chars(line.data() + 6, line.data() + 8, s).ec != std::errc()) {
      return;
    }
    const int at = h * 3600 + m * 60 + s - from;
    if (at >= 0 && line.substr(9) != "(no ar)") changes.push_back(at);
  });
  (void)readFilePieces(journalPath(folder, user, today(start), "atividade.txt"),
                       [&](std::string_view piece) { splitter.feed(piece); });
  splitter.finish();
  std::sort(changes.begin(), changes.end());
  return changes;
}

}  // namespace

std::optional<std::pair<int, int>> videoSize(std::string_view output) {
  for (size_t at = output.find("Video: "); at != std::string_view::npos; at = output.find("Video: ", at + 1)) {
    const size_t end = std::min(output.find('\n', at), output.size());
    // The first "<width>x<height>" of the stream's line, after a space.
    for (size_t x = output.find('x', at); x != std::string_view::npos && x < end; x = output.find('x', x + 1)) {
      size_t b = x;
      while (b > at && output[b - 1] >= '0' && output[b - 1] <= '9') --b;
      size_t e = x + 1;
      while (e < end && output[e] >= '0' && output[e] <= '9') ++e;
      if (b == x || e == x + 1 || b == 0 || output[b - 1] != ' ') continue;
      int w = 0, h = 0;
      std::from_chars(output.data() + b, output.data() + x, w);
      std::from_chars(output.data() + x + 1, output.data() + e, h);
      if (w > 0 && h > 0 && int64_t{w} * h <= kMaxPixels) return std::make_pair(w, h);
    }
  }
  return std::nullopt;
}

// The output of a child, handed from its reader task to the reading.
struct ScreenReading::Pipe {
  std::mutex mu;
  std::condition_variable cv;
  PgmStream frames;     // the decoder's
  std::string answers;  // the reader's
  bool ended = false;
  bool abandoned = false;
  // The decoder's raw frames of width × height bytes: each gets a PGM
  // header as it begins.
  int width = 0, height = 0;
  size_t frameLeft = 0;
};

std::map<std::string, Progress> parseProgress(const std::string& text) {
  std::map<std::string, Progress> out;
  TextLineSplitter splitter([&](std::string_view line) {
    const size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos || t1 == 0) return;
    const size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) return;
    Progress p;
    const auto [end, ec] = std::from_chars(line.data() + t1 + 1, line.data() + t2, p.next);
    if (ec != std::errc() || end != line.data() + t2 || p.next < 0) return;
    const std::string_view state = line.substr(t2 + 1);
    if (state != "lido" && state != "lendo") return;
    p.done = state == "lido";
    out[std::string(line.substr(0, t1))] = p;
  });
  splitter.feed(text);
  splitter.finish();
  return out;
}

std::string formatProgress(const std::map<std::string, Progress>& progress) {
  std::string out;
  for (const auto& [name, p] : progress) {
    out += name + "\t" + std::to_string(p.next) + "\t" + (p.done ? "lido" : "lendo") + "\n";
  }
  return out;
}

ScreenReading::ScreenReading(Clock& clock, ProcessLauncher& launcher, std::function<ReadingPlaces()> places)
    : clock_(clock), launcher_(launcher), places_(std::move(places)) {}

ScreenReading::~ScreenReading() { close(); }

void ScreenReading::close() {
  for (auto* child : {&decoder_, &reader_}) {
    if (!*child) continue;
    const std::shared_ptr<Pipe>& pipe = child == &decoder_ ? frames_ : answers_;
    {
      std::lock_guard<std::mutex> lock(pipe->mu);
      pipe->abandoned = true;
    }
    pipe->cv.notify_all();
    (*child)->kill();
    (void)(*child)->wait();
    child->reset();
  }
  frames_.reset();
  answers_.reset();
  picker_.reset();
  name_.clear();
  newText_.forget();
}

void ScreenReading::save(bool now) {
  if (!now && ++unsaved_ < kSaveEvery) return;
  unsaved_ = 0;
  const ReadingPlaces places = places_();
  // Recordings gone from the folder, or too old to be read, are forgotten.
  const std::vector<FileEntry> files = listRecordings(places.folder);
  std::map<std::string, Progress> kept;
  for (const FileEntry& f : files) {
    const auto found = progress_.find(f.name);
    if (found != progress_.end()) kept.insert(*found);
  }
  progress_ = std::move(kept);
  if (Error e = writeFileAtomic(places.progressPath, formatProgress(progress_))) {
    logf("texto da tela: não salvou {}: {}", places.progressPath, e.message());
  }
}

bool ScreenReading::openNext(const ReadingPlaces& places) {
  if (places.folder.empty()) return false;
  // A program that is not there (an installation cut short, a file an
  // antivirus took away) reads nothing, said once.
  for (const std::string* program : {&places.decoder, &places.reader}) {
    if (fileExists(*program)) {
      toldMissing_.erase(*program);
      continue;
    }
    if (toldMissing_.insert(*program).second) logf("texto da tela: nada é lido, falta {}", *program);
    return false;
  }
  const Time now = clock_.now();
  const Time oldest = addSeconds(now, -86400LL * kDaysRead);
  std::optional<FileEntry> next;
  Time nextStart;
  for (const FileEntry& f : listRecordings(places.folder)) {
    const auto name = parseRecordingName(f.name);
    if (!name || name->user != places.user) continue;
    const Time start = name->start();
    if (before(start, oldest) || diffNanos(now, f.modified) < int64_t{kQuietSeconds} * 1000000000LL) continue;
    const auto p = progress_.find(f.name);
    if (p != progress_.end() && p->second.done) continue;
    if (!next || before(start, nextStart)) {
      next = f;
      nextStart = start;
    }
  }
  if (!next) return false;

  name_ = next->name;
  folder_ = places.folder;
  user_ = places.user;
  start_ = nextStart;
  Progress& p = progress_[name_];
  picker_.emplace(windowChanges(folder_, user_, start_));
  frames_ = std::make_shared<Pipe>();
  ProcessIO io;
  io.combineOutput = true;
  io.inJob = true;
  io.lowestPriority = true;  // read while the person is away, behind everything else
  io.onOutput = [pipe = frames_](std::string_view bytes) {
    std::unique_lock<std::mutex> lock(pipe->mu);
    // The decoder waits while frames wait to be looked at.
    pipe->cv.wait(lock, [&] { return pipe->abandoned || pipe->frames.pending() < kMaxPendingBytes; });
    if (pipe->abandoned) return;
    while (!bytes.empty()) {
      if (pipe->frameLeft == 0) {
        pipe->frames.feed(fmt::format("P5\n{} {}\n255\n", pipe->width, pipe->height));
        pipe->frameLeft = static_cast<size_t>(pipe->width) * static_cast<size_t>(pipe->height);
      }
      const size_t n = std::min(bytes.size(), pipe->frameLeft);
      pipe->frames.feed(bytes.substr(0, n));
      pipe->frameLeft -= n;
      bytes.remove_prefix(n);
    }
    pipe->cv.notify_all();
  };
  io.onExit = [pipe = frames_](int) {
    std::lock_guard<std::mutex> lock(pipe->mu);
    pipe->ended = true;
    pipe->cv.notify_all();
  };
  // The frame size, from what the encoder says of the file's streams.
  const std::optional<std::pair<int, int>> size = probeSize(next->path, places.decoder);
  if (!size) {
    logf("texto da tela: o codificador não disse o tamanho dos quadros de {}", name_);
    p.done = true;
    close();
    save(true);
    return false;
  }
  frames_->width = size->first;
  frames_->height = size->second;
  // One frame a second, in shades of grey, raw, one after the other;
  // nothing else on its output.
  Command command{places.decoder,
                  {"-nostdin",
                   "-hide_banner",
                   "-loglevel",
                   "quiet",
                   "-threads",
                   "1",
                   "-ss",
                   std::to_string(p.next),
                   "-i",
                   next->path,
                   "-map",
                   "0:v:0",
                   "-an",
                   "-vf",
                   "fps=1,format=gray",
                   "-f",
                   "rawvideo",
                   "-pix_fmt",
                   "gray",
                   "-"}};
  if (Error e = launcher_.start(hideWindow(command), io, decoder_)) {
    logf("texto da tela: o codificador não abriu {}: {}", name_, e.message());
    p.done = true;
    close();
    save(true);
    return false;
  }
  return true;
}

std::optional<std::pair<int, int>> ScreenReading::probeSize(const std::string& path, const std::string& decoder) {
  auto said = std::make_shared<std::string>();
  ProcessIO io;
  io.combineOutput = true;
  io.inJob = true;
  io.lowestPriority = true;  // read while the person is away, behind everything else
  io.onOutput = [said](std::string_view bytes) {
    if (said->size() < 64 * 1024) said->append(bytes);
  };
  std::unique_ptr<ChildProcess> probe;
  // Without an output it only tells what the input holds, and ends.
  if (launcher_.start(hideWindow(Command{decoder, {"-nostdin", "-hide_banner", "-i", path}}), io, probe)) {
    return std::nullopt;
  }
  (void)probe->wait();
  return videoSize(*said);
}

bool ScreenReading::startReader(const ReadingPlaces& places) {
  answers_ = std::make_shared<Pipe>();
  ProcessIO io;
  io.inputPipe = true;
  io.combineOutput = true;
  io.inJob = true;
  io.lowestPriority = true;  // read while the person is away, behind everything else
  io.onOutput = [pipe = answers_](std::string_view bytes) {
    std::lock_guard<std::mutex> lock(pipe->mu);
    if (pipe->answers.size() < (4u << 20)) pipe->answers.append(bytes);
    pipe->cv.notify_all();
  };
  io.onExit = [pipe = answers_](int) {
    std::lock_guard<std::mutex> lock(pipe->mu);
    pipe->ended = true;
    pipe->cv.notify_all();
  };
  if (Error e = launcher_.start(hideWindow(Command{places.reader, {places.models}}), io, reader_)) {
    logf("texto da tela: o leitor não abriu: {}", e.message());
    answers_.reset();
    return false;
  }
  return true;
}

Step ScreenReading::step(const std::function<bool()>& keepGoing) {
  const ReadingPlaces places = places_();
  if (!loaded_) {
    std::string text;
    if (!readFile(places.progressPath, text)) progress_ = parseProgress(text);
    loaded_ = true;
  }
  if (decoder_ && (places.folder != folder_ || places.user != user_)) close();
  if (!decoder_ && !openNext(places)) return Step::Nothing;
  Progress& p = progress_[name_];

  // The next frame.
  std::optional<GrayImage> frame;
  bool ended = false, broken = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(frames_->mu);
      frame = frames_->frames.next();
      broken = frames_->frames.broken();
      if (frame) frames_->cv.notify_all();
      if (frame || broken || frames_->ended) {
        ended = !frame;
        break;
      }
      clock_.waitFor(lock, frames_->cv, kPoll, [&] { return frames_->ended || frames_->frames.pending() > 0; });
    }
    if (!keepGoing()) {
      close();
      return Step::Stopped;
    }
  }
  if (ended) {
    if (broken) logf("texto da tela: o codificador não deu quadros legíveis de {}", name_);
    p.done = true;
    logf("texto da tela: {} lido até {} s", name_, p.next);
    close();
    save(true);
    return Step::Read;
  }
  const int offset = p.next;
  if (!picker_->pick(offset, *frame)) {
    ++p.next;
    save(false);
    return Step::Read;
  }

  // The frame to the reader, and its lines back.
  if (!reader_ && !startReader(places)) {
    close();
    return Step::Nothing;
  }
  {
    std::lock_guard<std::mutex> lock(answers_->mu);
    answers_->answers.clear();
  }
  std::vector<std::string> lines;
  bool answered = false;
  if (!reader_->writeInput(toPgm(*frame))) {
    const Duration giveUp = clock_.monotonic() + kReaderAnswer;
    while (!answered) {
      {
        std::unique_lock<std::mutex> lock(answers_->mu);
        const size_t end = answers_->answers.rfind("\nF\n");
        if (end != std::string::npos || answers_->answers.rfind("F\n", 0) == 0) {
          TextLineSplitter splitter([&](std::string_view line) {
            if (line.substr(0, 2) == "T\t") lines.emplace_back(line.substr(2));
          });
          splitter.feed(answers_->answers);
          splitter.finish();
          answered = true;
          break;
        }
        if (answers_->ended || clock_.monotonic() >= giveUp) break;
        clock_.waitFor(lock, answers_->cv, kPoll, [&] { return answers_->ended; });
      }
      if (!keepGoing()) {
        close();
        return Step::Stopped;
      }
    }
  }
  if (!answered) {
    // A reader that died or hangs on this frame is not asked again about it.
    logf("texto da tela: o leitor não respondeu sobre {} aos {} s", name_, offset);
    reader_->kill();
    (void)reader_->wait();
    reader_.reset();
    answers_.reset();
    ++p.next;
    save(true);
    return Step::Read;
  }

  const Time shown = addSeconds(start_, offset);
  std::string journal;
  for (const std::string& text : newText_.take(name_, lines)) {
    const std::string line = textLine({secondOfDay(shown), name_, offset, text});
    if (!line.empty()) journal += line + "\n";
  }
  if (!journal.empty()) {
    const std::string path = textJournalPath(folder_, user_, today(shown));
    if (Error e = appendTextLines(path, journal)) logf("texto da tela: não escreveu {}: {}", path, e.message());
  }
  ++p.next;
  save(true);
  return Step::Read;
}

}  // namespace gt::text
