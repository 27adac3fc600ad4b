#include "text/gray_image.h"

#include <fmt/format.h>

namespace gt::text {

std::string toPgm(const GrayImage& image) {
  std::string out = fmt::format("P5\n{} {}\n255\n", image.width, image.height);
  out.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
  return out;
}

void PgmStream::feed(std::string_view bytes) {
  if (broken_) return;
  if (used_ > 0 && used_ == buffer_.size()) {
    buffer_.clear();
    used_ = 0;
  }
  buffer_.append(bytes);
}

// "P5", white space, width, height, maxval 255 and one white space byte,
// with comments ("#" to the end of a line) allowed between the fields.
bool PgmStream::parseHeader(size_t& headerEnd, int& w, int& h) {
  size_t at = used_;
  const auto field = [&](int64_t& value) -> int {  // 1 read, 0 need more, -1 bad
    for (;;) {
      if (at >= buffer_.size()) return 0;
      const char c = buffer_[at];
      if (c == '#') {
        const size_t nl = buffer_.find('\n', at);
        if (nl == std::string::npos) return 0;
        at = nl + 1;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++at;
      } else {
        break;
      }
    }
    value = 0;
    size_t digits = 0;
    while (at < buffer_.size() && buffer_[at] >= '0' && buffer_[at] <= '9') {
      value = value * 10 + (buffer_[at] - '0');
      if (++digits > 6) return -1;
      ++at;
    }
    if (at >= buffer_.size()) return 0;
    return digits == 0 ? -1 : 1;
  };
  if (buffer_.size() - used_ < 2) return false;
  if (buffer_[used_] != 'P' || buffer_[used_ + 1] != '5') {
    broken_ = true;
    return false;
  }
  at = used_ + 2;
  int64_t values[3];
  for (int64_t& v : values) {
    const int r = field(v);
    if (r == 0) return false;
    if (r < 0) {
      broken_ = true;
      return false;
    }
  }
  if (values[2] != 255 || values[0] <= 0 || values[1] <= 0 || values[0] * values[1] > kMaxPixels) {
    broken_ = true;
    return false;
  }
  const char sep = buffer_[at];
  if (sep != ' ' && sep != '\n' && sep != '\r' && sep != '\t') {
    broken_ = true;
    return false;
  }
  headerEnd = at + 1;
  w = static_cast<int>(values[0]);
  h = static_cast<int>(values[1]);
  return true;
}

std::optional<GrayImage> PgmStream::next() {
  if (broken_) return std::nullopt;
  size_t headerEnd = 0;
  int w = 0, h = 0;
  if (!parseHeader(headerEnd, w, h)) return std::nullopt;
  const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (buffer_.size() - headerEnd < size) return std::nullopt;
  GrayImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(headerEnd),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(headerEnd + size));
  used_ = headerEnd + size;
  if (used_ > (1u << 20) && used_ * 2 > buffer_.size()) {
    buffer_.erase(0, used_);
    used_ = 0;
  }
  return image;
}

}  // namespace gt::text
