#include "recorder/matroska.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/files.h"

namespace gt {

namespace {

constexpr uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kInfo = 0x1549A966, kTimestampScale = 0x2AD7B1,
                   kDuration = 0x4489, kCluster = 0x1F43B675, kTimestamp = 0xE7, kSimpleBlock = 0xA3,
                   kBlockGroup = 0xA0, kBlock = 0xA1;
constexpr uint64_t kUnknownSize = UINT64_MAX;
constexpr size_t kWindow = 256 * 1024;

// The file read through a window of bytes that moves as the reading does.
class Bytes {
 public:
  Bytes(const std::string& path, uint64_t size) : path_(path), size_(size) {}
  uint64_t size() const { return size_; }
  // The byte at offset, or -1 past the end or when it cannot be read.
  int at(uint64_t offset) {
    if (offset >= size_) return -1;
    if (offset < start_ || offset >= start_ + window_.size()) {
      if (readFileRange(path_, offset, kWindow, window_) || window_.empty()) {
        window_.clear();
        return -1;
      }
      start_ = offset;
    }
    return static_cast<unsigned char>(window_[offset - start_]);
  }

 private:
  const std::string& path_;
  const uint64_t size_;
  uint64_t start_ = 0;
  std::string window_;
};

// A variable-length integer at offset: an element's ID keeps its length
// marker, a size loses it (all ones then meaning "unknown").
bool vint(Bytes& b, uint64_t& offset, bool keepMarker, uint64_t& out) {
  const int first = b.at(offset);
  if (first <= 0) return false;
  int length = 1;
  while (!(first & (0x80 >> (length - 1)))) ++length;
  if (keepMarker && length > 4) return false;
  uint64_t value = keepMarker ? static_cast<uint64_t>(first) : static_cast<uint64_t>(first & (0xFF >> length));
  bool allOnes = value == static_cast<uint64_t>(0xFF >> length);
  for (int i = 1; i < length; ++i) {
    const int next = b.at(offset + static_cast<uint64_t>(i));
    if (next < 0) return false;
    value = (value << 8) | static_cast<uint64_t>(next);
    allOnes = allOnes && next == 0xFF;
  }
  offset += static_cast<uint64_t>(length);
  out = !keepMarker && allOnes ? kUnknownSize : value;
  return true;
}

struct Element {
  uint32_t id = 0;
  uint64_t data = 0;  // where its content begins
  uint64_t size = 0;  // kUnknownSize when not told
  uint64_t end(uint64_t limit) const {
    return data >= limit || size == kUnknownSize || size > limit - data ? limit : data + size;
  }
};

bool element(Bytes& b, uint64_t offset, Element& out) {
  uint64_t id = 0;
  if (!vint(b, offset, true, id) || !vint(b, offset, false, out.size)) return false;
  out.id = static_cast<uint32_t>(id);
  out.data = offset;
  return true;
}

bool unsignedValue(Bytes& b, const Element& e, uint64_t& out) {
  if (e.size == 0 || e.size > 8) return false;
  out = 0;
  for (uint64_t i = 0; i < e.size; ++i) {
    const int c = b.at(e.data + i);
    if (c < 0) return false;
    out = (out << 8) | static_cast<uint64_t>(c);
  }
  return true;
}

bool floatValue(Bytes& b, const Element& e, double& out) {
  uint64_t bits = 0;
  if ((e.size != 4 && e.size != 8) || !unsignedValue(b, e, bits)) return false;
  if (e.size == 4) {
    const uint32_t narrow = static_cast<uint32_t>(bits);
    float f = 0;
    std::memcpy(&f, &narrow, sizeof f);
    out = f;
  } else {
    std::memcpy(&out, &bits, sizeof out);
  }
  return std::isfinite(out);
}

// A block's timestamp relative to its cluster: after the track number.
bool blockTime(Bytes& b, const Element& e, int64_t& out) {
  uint64_t offset = e.data, track = 0;
  if (!vint(b, offset, false, track)) return false;
  const int high = b.at(offset), low = b.at(offset + 1);
  if (high < 0 || low < 0 || offset + 2 > e.end(b.size())) return false;
  out = static_cast<int16_t>(static_cast<uint16_t>((high << 8) | low));
  return true;
}

bool isTopLevel(uint32_t id) { return id == kCluster || id == 0x1C53BB6B || id == 0x1254C367 || id == 0x1043A770; }

// The latest block timestamp of a cluster, in the segment's units; false
// when it holds none.
bool clusterEnd(Bytes& b, const Element& cluster, uint64_t& latest, uint64_t& next) {
  const uint64_t end = cluster.end(b.size());
  uint64_t base = 0, offset = cluster.data;
  bool any = false;
  Element e;
  while (offset < end && element(b, offset, e)) {
    if (cluster.size == kUnknownSize && isTopLevel(e.id)) break;  // the next cluster begins
    if (e.size == kUnknownSize) break;
    if (e.id == kTimestamp) {
      if (!unsignedValue(b, e, base)) break;
    } else if (e.id == kSimpleBlock || e.id == kBlockGroup) {
      Element block = e;
      if (e.id == kBlockGroup) {
        uint64_t inner = e.data;
        Element child;
        bool found = false;
        while (inner < e.end(end) && element(b, inner, child) && child.size != kUnknownSize) {
          if (child.id == kBlock) {
            block = child;
            found = true;
            break;
          }
          inner = child.end(end);
        }
        if (!found) block.size = 0;
      }
      int64_t relative = 0;
      if (block.size > 0 && blockTime(b, block, relative)) {
        const int64_t at = static_cast<int64_t>(base) + relative;
        if (at >= 0 && (!any || static_cast<uint64_t>(at) > latest)) latest = static_cast<uint64_t>(at);
        any = true;
      }
    }
    if (e.data > end || e.size > end - e.data) break;  // cut short by the file's end
    offset = e.data + e.size;
  }
  next = offset;
  return any;
}

}  // namespace

std::optional<Duration> recordingLength(const std::string& path) {
  const std::optional<uint64_t> size = fileSize(path);
  if (!size || *size == 0) return std::nullopt;
  Bytes b(path, *size);
  Element header, segment;
  if (!element(b, 0, header) || header.id != kEbml || header.size == kUnknownSize) return std::nullopt;
  if (!element(b, header.data + header.size, segment) || segment.id != kSegment) return std::nullopt;
  const uint64_t end = segment.end(*size);
  uint64_t scale = 1000000;  // ns per unit, Matroska's default
  std::optional<uint64_t> latest;
  uint64_t offset = segment.data;
  Element e;
  while (offset < end && element(b, offset, e)) {
    if (e.id == kInfo && e.size != kUnknownSize) {
      std::optional<double> duration;
      for (uint64_t inner = e.data; inner < e.end(end);) {
        Element child;
        if (!element(b, inner, child) || child.size == kUnknownSize) break;
        uint64_t value = 0;
        double units = 0;
        if (child.id == kTimestampScale && unsignedValue(b, child, value) && value > 0) scale = value;
        if (child.id == kDuration && floatValue(b, child, units) && units > 0) duration = units;
        inner = child.end(end);
      }
      // Within what 64 bits of nanoseconds hold.
      if (duration && *duration * static_cast<double>(scale) < 9.0e18) {
        return Duration(static_cast<int64_t>(std::ceil(*duration * static_cast<double>(scale))));
      }
    } else if (e.id == kCluster) {
      uint64_t clusterLatest = 0, next = 0;
      if (clusterEnd(b, e, clusterLatest, next) && (!latest || clusterLatest > *latest)) latest = clusterLatest;
      if (e.size == kUnknownSize) {
        offset = next;
        continue;
      }
    } else if (e.size == kUnknownSize) {
      break;
    }
    if (e.size == kUnknownSize || e.data > end || e.size > end - e.data) break;
    offset = e.data + e.size;
  }
  if (!latest || *latest > static_cast<uint64_t>(INT64_MAX) / scale) return std::nullopt;
  return Duration(static_cast<int64_t>(*latest * scale));
}

}  // namespace gt
