// A gray picture of the screen (8 bits a pixel, rows top to bottom), as the
// decoder hands frames over in PGM form and as the reader takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt::text {

struct GrayImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width × height
  uint8_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Frames larger than this are refused (8K is 33 million pixels).
inline constexpr int64_t kMaxPixels = 8192LL * 8192LL;

// The PGM ("P5", 8 bits) for an image.
std::string toPgm(const GrayImage& image);

// Takes whole binary PGM pictures from bytes that come in pieces; a stream
// that is not PGM, or a picture out of bounds, stops it for good.
class PgmStream {
 public:
  void feed(std::string_view bytes);
  // The next whole picture, if one has arrived.
  std::optional<GrayImage> next();
  bool broken() const { return broken_; }
  // Bytes held for a picture not yet whole.
  size_t pending() const { return buffer_.size() - used_; }

 private:
  bool parseHeader(size_t& headerEnd, int& w, int& h);
  std::string buffer_;
  size_t used_ = 0;
  bool broken_ = false;
};

}  // namespace gt::text
