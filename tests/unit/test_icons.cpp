#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "tray/icons.h"

namespace gt {
namespace {

uint32_t le(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

uint32_t be32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Each icon is an ICO file of six square PNG images, RGBA with 8 bits per
// channel, of 16, 24, 32, 48, 64 and 256 px in that order, the four distinct.
TEST(TrayIcons, SixPngImagesOfTheListedSizes) {
  const Icon icons[] = {Icon::Recording, Icon::Paused, Icon::Off, Icon::Neutral};
  const uint32_t sides[] = {16, 24, 32, 48, 64, 256};
  for (const Icon icon : icons) {
    SCOPED_TRACE(static_cast<int>(icon));
    const std::string_view ico = iconBytes(icon);
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    EXPECT_EQ(le(ico, 0, 2), 0u);
    EXPECT_EQ(le(ico, 2, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(le(ico, 4, 2), 6u);
    for (size_t i = 0; i < 6; ++i) {
      const size_t entry = 6 + 16 * i;
      const uint32_t side = static_cast<unsigned char>(ico[entry]) == 0 ? 256 : static_cast<unsigned char>(ico[entry]);
      EXPECT_EQ(side, sides[i]);
      EXPECT_EQ(le(ico, entry + 1, 1) == 0 ? 256u : le(ico, entry + 1, 1), sides[i]);
      EXPECT_EQ(le(ico, entry + 6, 2), 32u);  // bits per pixel
      const uint32_t length = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
      ASSERT_LE(uint64_t{offset} + length, ico.size());
      const std::string_view png = ico.substr(offset, length);
      ASSERT_GE(png.size(), 33u);
      EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
      EXPECT_EQ(png.substr(12, 4), "IHDR");
      EXPECT_EQ(be32(png, 16), sides[i]);
      EXPECT_EQ(be32(png, 20), sides[i]);
      EXPECT_EQ(static_cast<unsigned char>(png[24]), 8);  // bit depth
      EXPECT_EQ(static_cast<unsigned char>(png[25]), 6);  // RGBA
    }
  }
  EXPECT_NE(iconBytes(Icon::Recording), iconBytes(Icon::Neutral));
  EXPECT_NE(iconBytes(Icon::Paused), iconBytes(Icon::Off));
}

}  // namespace
}  // namespace gt
