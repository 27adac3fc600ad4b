// Preparing a screen for the reader. A whole desktop read as one page gives
// nothing: large dark areas and many windows defeat the page layout. So the
// frame is split into regions by their background (tiles whose most common
// shade is alike, joined to their neighbours), and each region that holds
// anything but its background is cut out alone, with the tiles of other
// regions painted over in its own background, turned dark-on-light when its
// background is dark, and enlarged, since screen text is smaller than the
// print the reader's models learned from.
#pragma once

#include <vector>

#include "text/gray_image.h"

namespace gt::text {

struct PrepareOptions {
  int tile = 16;     // pixels a side
  int minTiles = 6;  // a smaller region is not read alone
  int scale = 2;     // enlargement (1: none): 2 read best on the fixture set (tests/bench/bench_reading.py)
  bool invertDark = true;
  size_t maxRegions = 24;                        // the largest ones of a frame
  int64_t maxOutputPixels = 16LL * 1024 * 1024;  // per region, after enlargement
};

struct Region {
  int x = 0, y = 0, width = 0, height = 0;  // in the frame
  bool dark = false;                        // its background was dark (and was inverted)
  GrayImage image;                          // prepared: cut out, turned, enlarged
};

std::vector<Region> prepareRegions(const GrayImage& frame, const PrepareOptions& options = {});

// The frame enlarged as a whole, for comparison in the benchmark.
GrayImage enlarged(const GrayImage& image, int scale);

}  // namespace gt::text
