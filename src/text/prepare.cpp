#include "text/prepare.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace gt::text {

namespace {

// Shades in buckets of 8: a background is one shade give or take one bucket
// (anti-aliasing and the encoder's noise).
constexpr int kBucket = 8;

struct Tile {
  int mode = 0;     // the most common bucket, times kBucket plus half of it
  int share = 0;    // per cent of the tile's pixels in that bucket and its neighbours
  int spread = 0;   // max - min
  int region = -1;  // -1: mixed (no background of its own)
};

Tile measure(const GrayImage& f, int x0, int y0, int w, int h) {
  std::array<int, 256 / kBucket> count{};
  int lo = 255, hi = 0;
  for (int y = y0; y < y0 + h; ++y) {
    const uint8_t* row = &f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width)];
    for (int x = x0; x < x0 + w; ++x) {
      ++count[row[x] / kBucket];
      lo = std::min<int>(lo, row[x]);
      hi = std::max<int>(hi, row[x]);
    }
  }
  int best = 0;
  for (int b = 1; b < static_cast<int>(count.size()); ++b) {
    if (count[static_cast<size_t>(b)] > count[static_cast<size_t>(best)]) best = b;
  }
  int near = count[static_cast<size_t>(best)];
  if (best > 0) near += count[static_cast<size_t>(best - 1)];
  if (best + 1 < static_cast<int>(count.size())) near += count[static_cast<size_t>(best + 1)];
  Tile t;
  t.mode = best * kBucket + kBucket / 2;
  t.share = near * 100 / (w * h);
  t.spread = hi - lo;
  return t;
}

uint8_t sample(const GrayImage& img, int scale, int x, int y) {
  // Bilinear, centre-aligned.
  const int num = 2 * x + 1 - scale, den = 2 * scale;
  const int ny = 2 * y + 1 - scale;
  int fx = num * 256 / den, fy = ny * 256 / den;
  fx = std::clamp(fx, 0, (img.width - 1) * 256);
  fy = std::clamp(fy, 0, (img.height - 1) * 256);
  const int x0 = fx >> 8, y0 = fy >> 8;
  const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
  const int ax = fx & 255, ay = fy & 255;
  const int top = img.at(x0, y0) * (256 - ax) + img.at(x1, y0) * ax;
  const int bottom = img.at(x0, y1) * (256 - ax) + img.at(x1, y1) * ax;
  return static_cast<uint8_t>((top * (256 - ay) + bottom * ay + (1 << 15)) >> 16);
}

}  // namespace

GrayImage enlarged(const GrayImage& image, int scale) {
  if (scale <= 1) return image;
  GrayImage out;
  out.width = image.width * scale;
  out.height = image.height * scale;
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          sample(image, scale, x, y);
    }
  }
  return out;
}

std::vector<Region> prepareRegions(const GrayImage& frame, const PrepareOptions& o) {
  std::vector<Region> regions;
  if (frame.width <= 0 || frame.height <= 0 || o.tile <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return regions;
  }
  const int tw = (frame.width + o.tile - 1) / o.tile, th = (frame.height + o.tile - 1) / o.tile;
  std::vector<Tile> tiles(static_cast<size_t>(tw) * static_cast<size_t>(th));
  for (int ty = 0; ty < th; ++ty) {
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = tx * o.tile, y0 = ty * o.tile;
      tiles[static_cast<size_t>(ty * tw + tx)] =
          measure(frame, x0, y0, std::min(o.tile, frame.width - x0), std::min(o.tile, frame.height - y0));
    }
  }
  // Tiles mostly of one shade are background; neighbours of alike shades join.
  struct Found {
    int mode, tiles = 0, x0, y0, x1, y1;  // in tiles, inclusive
    bool ink = false;
  };
  std::vector<Found> found;
  std::vector<int> stack;
  for (int start = 0; start < tw * th; ++start) {
    Tile& s = tiles[static_cast<size_t>(start)];
    if (s.region >= 0 || s.share < 70) continue;
    const int id = static_cast<int>(found.size());
    Found f{s.mode, 0, start % tw, start / tw, start % tw, start / tw};
    s.region = id;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % tw, y = at / tw;
      ++f.tiles;
      f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x), f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= tw || n[1] >= th) continue;
        Tile& t = tiles[static_cast<size_t>(n[1] * tw + n[0])];
        if (t.region >= 0 || t.share < 70 || std::abs(t.mode - s.mode) > kBucket) continue;
        t.region = id;
        stack.push_back(n[1] * tw + n[0]);
      }
    }
    found.push_back(f);
  }
  // A region holds something to read when a tile within its bounds that is
  // its own or mixed has strokes well apart from the background.
  for (size_t i = 0; i < found.size(); ++i) {
    Found& f = found[i];
    for (int y = f.y0; y <= f.y1 && !f.ink; ++y) {
      for (int x = f.x0; x <= f.x1; ++x) {
        const Tile& t = tiles[static_cast<size_t>(y * tw + x)];
        if ((t.region == static_cast<int>(i) || t.region < 0) && t.spread >= 64) {
          f.ink = true;
          break;
        }
      }
    }
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].tiles >= o.minTiles && found[i].ink) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return found[a].tiles > found[b].tiles; });
  if (order.size() > o.maxRegions) order.resize(o.maxRegions);
  // Reading order: top to bottom, then left to right.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return found[a].y0 != found[b].y0 ? found[a].y0 < found[b].y0 : found[a].x0 < found[b].x0;
  });

  for (const size_t i : order) {
    const Found& f = found[i];
    Region r;
    r.x = f.x0 * o.tile;
    r.y = f.y0 * o.tile;
    r.width = std::min((f.x1 + 1) * o.tile, frame.width) - r.x;
    r.height = std::min((f.y1 + 1) * o.tile, frame.height) - r.y;
    r.dark = o.invertDark && f.mode < 128;
    GrayImage cut;
    cut.width = r.width;
    cut.height = r.height;
    cut.pixels.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    const uint8_t fill = static_cast<uint8_t>(f.mode);
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const int fx = r.x + x, fy = r.y + y;
        const Tile& t = tiles[static_cast<size_t>((fy / o.tile) * tw + fx / o.tile)];
        uint8_t v = (t.region == static_cast<int>(i) || t.region < 0) ? frame.at(fx, fy) : fill;
        if (r.dark) v = static_cast<uint8_t>(255 - v);
        cut.pixels[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)] = v;
      }
    }
    int scale = std::max(o.scale, 1);
    while (scale > 1 && static_cast<int64_t>(r.width) * r.height * scale * scale > o.maxOutputPixels) --scale;
    r.image = enlarged(cut, scale);
    regions.push_back(std::move(r));
  }
  return regions;
}

}  // namespace gt::text
