// The encoder's aligned blocks: large ones kept for the next request.
#include <gtest/gtest.h>

#include <block_cache.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;
// A 1280x720 screen's packet, as the grabber allocates it for each frame.
constexpr size_t PACKET = 1280 * 720 * 4 + 54 + 64;

// Pages from the C library, counted, each exactly as long as asked, so that
// the sanitizer sees a write past a block's pages.
struct Pages {
  std::mutex mu;
  std::mutex kept;
  int reserved = 0;
  int released = 0;
  std::vector<size_t> releasedLengths;
  std::set<void*> live;
  bool failing = false;

  static void* reserve(size_t length, void* self) {
    auto* p = static_cast<Pages*>(self);
    std::lock_guard<std::mutex> lock(p->mu);
    if (p->failing) return nullptr;
#ifdef _WIN32
    void* base = _aligned_malloc(length, 64 * KiB);
#else
    void* base = std::aligned_alloc(64 * KiB, length);
#endif
    ++p->reserved;
    p->live.insert(base);
    return base;
  }
  static void release(void* base, size_t length, void* self) {
    auto* p = static_cast<Pages*>(self);
    std::lock_guard<std::mutex> lock(p->mu);
    EXPECT_EQ(p->live.erase(base), 1u) << "pages released twice or never reserved";
    ++p->released;
    p->releasedLengths.push_back(length);
#ifdef _WIN32
    _aligned_free(base);
#else
    std::free(base);
#endif
  }
  static void lock(void* self) { static_cast<Pages*>(self)->kept.lock(); }
  static void unlock(void* self) { static_cast<Pages*>(self)->kept.unlock(); }
};

struct Cache {
  Pages pages;
  gt_block_cache cache{};

  explicit Cache(size_t keepBytes = 80 * MiB) {
    cache.pages = {Pages::reserve, Pages::release, Pages::lock, Pages::unlock, &pages};
    cache.large = 256 * KiB;
    cache.granularity = 64 * KiB;
    cache.keep_bytes = keepBytes;
  }
  ~Cache() {
    gt_block_cache_clear(&cache);
    EXPECT_TRUE(pages.live.empty()) << pages.live.size() << " reservations never released";
  }
  void* alloc(size_t size, size_t align = 64) { return gt_block_alloc(&cache, size, align); }
  void free(void* p) { gt_block_free(&cache, p); }
  void* realloc(void* p, size_t size, size_t align = 64) { return gt_block_realloc(&cache, p, size, align); }
};

void fill(void* p, size_t size, unsigned char byte) { std::memset(p, byte, size); }

bool holds(const void* p, size_t size, unsigned char byte) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < size; ++i) {
    if (b[i] != byte) return false;
  }
  return true;
}

TEST(BlockCache, EveryFramesPacketLandsInThePagesOfTheOneBefore) {
  Cache c;
  void* first = nullptr;
  for (int frame = 0; frame < 200; ++frame) {
    void* packet = c.alloc(PACKET);
    ASSERT_NE(packet, nullptr);
    if (!first) first = packet;
    EXPECT_EQ(packet, first) << "frame " << frame;
    fill(packet, PACKET, static_cast<unsigned char>(frame));
    c.free(packet);
  }
  EXPECT_EQ(c.pages.reserved, 1);
  EXPECT_EQ(c.pages.released, 0);
}

TEST(BlockCache, TwoPacketsInFlightTakeTwoReservationsInAll) {
  Cache c;
  void* held = c.alloc(PACKET);
  for (int frame = 0; frame < 100; ++frame) {
    void* next = c.alloc(PACKET);
    ASSERT_NE(next, nullptr);
    c.free(held);
    held = next;
  }
  c.free(held);
  EXPECT_EQ(c.pages.reserved, 2);
}

TEST(BlockCache, BlocksAreAlignedAndWholeForEverySizeAndAlignment) {
  Cache c;
  const size_t sizes[] = {0, 1, 100, 256 * KiB - 1, 256 * KiB, PACKET, 33 * MiB};
  const size_t aligns[] = {1, 2, 8, 16, 32, 64, 4096, 64 * KiB, 256 * KiB};
  for (size_t size : sizes) {
    for (size_t align : aligns) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", align " << align);
      void* p = c.alloc(size, align);
      ASSERT_NE(p, nullptr);
      const size_t least = align < 16 ? 16 : align;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % least, 0u);
      fill(p, size, 0xA5);  // the sanitizer stops a block shorter than asked
      c.free(p);
    }
  }
}

TEST(BlockCache, AnAlignmentThatIsNoPowerOfTwoIsRefused) {
  Cache c;
  void* kept = c.alloc(100);
  fill(kept, 100, 7);
  for (size_t align : {size_t{0}, size_t{3}, size_t{48}, size_t{100}}) {
    SCOPED_TRACE(align);
    errno = 0;
    EXPECT_EQ(c.alloc(PACKET, align), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(c.realloc(kept, 200, align), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(holds(kept, 100, 7));
  }
  c.free(kept);
}

TEST(BlockCache, AKeptBlockServesOnlyRequestsItDoesNotDwarf) {
  struct Case {
    size_t kept;
    size_t asked;
    bool reused;
  };
  const Case cases[] = {
      {PACKET, PACKET, true},
      {8 * MiB, 5 * MiB, true},           // within twice the request
      {8 * MiB, 1 * MiB, false},          // would hold 8 MiB for 1
      {PACKET, PACKET + 1 * MiB, false},  // too small
      {PACKET, 100 * KiB, false},         // a small request goes to the heap
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kept << " kept, " << k.asked << " asked");
    Cache c;
    void* old = c.alloc(k.kept);
    c.free(old);
    void* p = c.alloc(k.asked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p == old, k.reused);
    EXPECT_EQ(c.pages.reserved, k.reused || k.asked < c.cache.large ? 1 : 2);
    c.free(p);
  }
}

TEST(BlockCache, TheSmallestKeptBlockThatFitsIsTaken) {
  Cache c;
  void* big = c.alloc(6 * MiB);
  void* fit = c.alloc(4 * MiB);
  void* small = c.alloc(2 * MiB);
  c.free(big);
  c.free(fit);
  c.free(small);
  EXPECT_EQ(c.alloc(3 * MiB + 512 * KiB), fit);
  EXPECT_EQ(c.pages.reserved, 3);
  c.free(fit);
}

TEST(BlockCache, TheOldestKeptBlocksGoFirstAndTheLimitsHold) {
  Cache c(20 * MiB);
  std::vector<void*> blocks;
  for (int i = 0; i < GT_BLOCKS_KEPT + 2; ++i) blocks.push_back(c.alloc(1 * MiB + static_cast<size_t>(i) * 64 * KiB));
  for (void* b : blocks) c.free(b);
  // At most GT_BLOCKS_KEPT stay; the first two freed were given back.
  EXPECT_EQ(c.cache.count, GT_BLOCKS_KEPT);
  ASSERT_EQ(c.pages.released, 2);
  EXPECT_LT(c.pages.releasedLengths[0], c.pages.releasedLengths[1]);

  // Kept bytes stay under the limit: a 12 MiB block pushes out the others.
  void* large = c.alloc(12 * MiB);
  void* larger = c.alloc(9 * MiB);
  c.free(large);
  c.free(larger);
  EXPECT_LE(c.cache.kept_bytes, 20 * MiB);
  EXPECT_EQ(c.cache.count, 1);

  // One that alone is over the limit goes back at once.
  const int before = c.pages.released;
  c.free(c.alloc(21 * MiB));
  EXPECT_EQ(c.pages.released, before + 1);
  EXPECT_EQ(c.cache.count, 1);
}

TEST(BlockCache, ReallocKeepsTheContentsWhereverTheBlockGoes) {
  struct Case {
    const char* what;
    size_t from;
    size_t to;
    bool inPlace;
  };
  const Case cases[] = {
      {"small grows and stays small", 1000, 200 * KiB, false},
      {"small becomes large", 100 * KiB, PACKET, false},
      {"large grows past its pages", PACKET, 2 * PACKET, false},
      {"large grows within its pages", PACKET, PACKET + 100, true},
      {"large shrinks a little", PACKET, PACKET - 1 * MiB, true},
      {"large shrinks under half its pages", PACKET, 1 * MiB, false},
      {"large becomes small", PACKET, 1000, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cache c;
    void* p = c.alloc(k.from);
    ASSERT_NE(p, nullptr);
    fill(p, k.from, 0x3C);
    void* q = c.realloc(p, k.to);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q == p, k.inPlace);
    EXPECT_TRUE(holds(q, k.from < k.to ? k.from : k.to, 0x3C));
    fill(q, k.to, 0x5A);
    c.free(q);
  }
}

TEST(BlockCache, ReallocOfNothingAllocatesAndToNothingFrees) {
  Cache c;
  void* p = c.realloc(nullptr, PACKET);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c.realloc(p, 0), nullptr);
  EXPECT_EQ(c.cache.count, 1);  // its pages kept, as by a free
  EXPECT_EQ(c.alloc(PACKET), p);
  c.free(p);
  c.free(nullptr);
}

TEST(BlockCache, WhenNoPagesAreLeftTheBlockIsRefusedAndTheOldOneStays) {
  Cache c;
  void* p = c.alloc(1000);
  fill(p, 1000, 9);
  c.pages.failing = true;
  errno = 0;
  EXPECT_EQ(c.alloc(PACKET), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(c.realloc(p, PACKET), nullptr);
  EXPECT_TRUE(holds(p, 1000, 9));
  EXPECT_EQ(c.alloc(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(c.alloc(SIZE_MAX - 8, 16 * MiB), nullptr);  // past the pages' alignment: the heap
  c.free(p);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(BlockCacheDeathTest, AFreedBlockFreedAgainStopsTheProcess) {
  Cache c;
  void* p = c.alloc(PACKET);
  c.free(p);  // its pages are kept, with the header marked freed
  EXPECT_DEATH(c.free(p), "");
}
#endif

TEST(BlockCache, ThreadsThatAllocateAndFreeAtOnceKeepEveryBlockTheirOwn) {
  Cache c;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&c, t] {
      const auto mark = static_cast<unsigned char>(t + 1);
      for (int i = 0; i < 300; ++i) {
        const size_t size =
            (i % 3 == 0) ? 1000 + static_cast<size_t>(i) : PACKET + static_cast<size_t>(i % 5) * 64 * KiB;
        void* p = c.alloc(size);
        EXPECT_NE(p, nullptr);
        if (!p) return;
        fill(p, size, mark);
        std::this_thread::yield();
        EXPECT_TRUE(holds(p, size, mark));
        c.free(p);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(c.pages.reserved - c.pages.released, c.cache.count);
  EXPECT_LE(c.cache.count, GT_BLOCKS_KEPT);
}

}  // namespace
