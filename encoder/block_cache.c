#include "block_cache.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Every block has this header just before the pointer handed out. */
typedef struct header {
  void* base;    /* what malloc or the page source gave */
  size_t length; /* its bytes, from base */
  size_t size;   /* the bytes asked for, which a move copies */
  uint64_t kind;
} header;

#define SMALL_BLOCK UINT64_C(0x6b636f6c626c6d73)
#define LARGE_BLOCK UINT64_C(0x6b636f6c62677261)
#define FREED_BLOCK UINT64_C(0x6b636f6c62646565)

/* What every block is aligned to at least: malloc's own alignment. */
#define LEAST_ALIGN ((size_t)16)

static int power_of_two(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

static header* header_of(void* block) {
  header* h = (header*)block - 1;
  /* A pointer freed twice, or one this cache never gave: going on would
   * corrupt another block. */
  if (h->kind != SMALL_BLOCK && h->kind != LARGE_BLOCK) abort();
  return h;
}

static void* stamp(char* block, void* base, size_t length, size_t size, uint64_t kind) {
  header* h = (header*)block - 1;
  h->base = base;
  h->length = length;
  h->size = size;
  h->kind = kind;
  return block;
}

static void* small_alloc(size_t size, size_t align) {
  const size_t extra = sizeof(header) + align - 1;
  if (size > SIZE_MAX - extra) {
    errno = ENOMEM;
    return NULL;
  }
  char* raw = malloc(size + extra);
  if (!raw) {
    errno = ENOMEM;
    return NULL;
  }
  const uintptr_t at = ((uintptr_t)raw + sizeof(header) + align - 1) & ~(uintptr_t)(align - 1);
  return stamp(raw + (at - (uintptr_t)raw), raw, size + extra, size, SMALL_BLOCK);
}

/* The kept block that best serves length bytes: the smallest that is large
 * enough and at most twice as large, so that a big block never sits under a
 * small request. Taken out of the cache; 0 when none serves. */
static size_t take(gt_block_cache* cache, size_t length, void** base) {
  size_t got = 0;
  cache->pages.lock(cache->pages.context);
  int best = -1;
  for (int i = 0; i < cache->count; ++i) {
    const size_t have = cache->kept[i].length;
    if (have >= length && have / 2 <= length && (best < 0 || have < cache->kept[best].length)) best = i;
  }
  if (best >= 0) {
    *base = cache->kept[best].base;
    got = cache->kept[best].length;
    cache->kept_bytes -= got;
    memmove(&cache->kept[best], &cache->kept[best + 1], (size_t)(cache->count - best - 1) * sizeof cache->kept[0]);
    --cache->count;
  }
  cache->pages.unlock(cache->pages.context);
  return got;
}

static void* large_alloc(gt_block_cache* cache, size_t size, size_t align) {
  const size_t front = (sizeof(header) + align - 1) & ~(align - 1);
  const size_t unit = cache->granularity;
  if (size > SIZE_MAX - front - unit) {
    errno = ENOMEM;
    return NULL;
  }
  size_t length = (size + front + unit - 1) & ~(unit - 1);
  void* base = NULL;
  const size_t kept = take(cache, length, &base);
  if (kept) {
    length = kept;
  } else {
    base = cache->pages.reserve(length, cache->pages.context);
  }
  if (!base) {
    errno = ENOMEM;
    return NULL;
  }
  return stamp((char*)base + front, base, length, size, LARGE_BLOCK);
}

/* Keeps a large block's pages for a later request. The oldest kept blocks
 * make room; what does not fit goes back to the page source, after the lock
 * is let go. */
static void keep(gt_block_cache* cache, void* base, size_t length) {
  if (length > cache->keep_bytes) {
    cache->pages.release(base, length, cache->pages.context);
    return;
  }
  gt_kept_block gone[GT_BLOCKS_KEPT];
  int count = 0;
  cache->pages.lock(cache->pages.context);
  while (cache->count == GT_BLOCKS_KEPT || cache->kept_bytes + length > cache->keep_bytes) {
    gone[count++] = cache->kept[0];
    cache->kept_bytes -= cache->kept[0].length;
    --cache->count;
    memmove(&cache->kept[0], &cache->kept[1], (size_t)cache->count * sizeof cache->kept[0]);
  }
  cache->kept[cache->count].base = base;
  cache->kept[cache->count].length = length;
  ++cache->count;
  cache->kept_bytes += length;
  cache->pages.unlock(cache->pages.context);
  for (int i = 0; i < count; ++i) cache->pages.release(gone[i].base, gone[i].length, cache->pages.context);
}

void* gt_block_alloc(gt_block_cache* cache, size_t size, size_t align) {
  if (!power_of_two(align)) {
    errno = EINVAL;
    return NULL;
  }
  if (align < LEAST_ALIGN) align = LEAST_ALIGN;
  if (size >= cache->large && align <= cache->granularity) return large_alloc(cache, size, align);
  return small_alloc(size, align);
}

void gt_block_free(gt_block_cache* cache, void* block) {
  if (!block) return;
  header* h = header_of(block);
  void* base = h->base;
  const size_t length = h->length;
  const uint64_t kind = h->kind;
  h->kind = FREED_BLOCK;
  if (kind == SMALL_BLOCK) {
    free(base);
  } else {
    keep(cache, base, length);
  }
}

void* gt_block_realloc(gt_block_cache* cache, void* block, size_t size, size_t align) {
  if (!block) return gt_block_alloc(cache, size, align);
  if (!power_of_two(align)) {
    errno = EINVAL;
    return NULL;
  }
  if (size == 0) {
    gt_block_free(cache, block);
    return NULL;
  }
  header* h = header_of(block);
  const size_t room = h->length - (size_t)((char*)block - (char*)h->base);
  const size_t least = align < LEAST_ALIGN ? LEAST_ALIGN : align;
  const int aligned = ((uintptr_t)block & (least - 1)) == 0;
  /* In place while the block stays of its kind: a large one that shrinks to
   * less than half its pages moves, so that they are free for another. */
  const int stays = h->kind == SMALL_BLOCK ? size < cache->large : size >= cache->large && size >= room / 2;
  if (aligned && size <= room && stays) {
    h->size = size;
    return block;
  }
  void* moved = gt_block_alloc(cache, size, align);
  if (!moved) return NULL;
  memcpy(moved, block, h->size < size ? h->size : size);
  gt_block_free(cache, block);
  return moved;
}

void gt_block_cache_clear(gt_block_cache* cache) {
  gt_kept_block gone[GT_BLOCKS_KEPT];
  cache->pages.lock(cache->pages.context);
  const int count = cache->count;
  memcpy(gone, cache->kept, (size_t)count * sizeof gone[0]);
  cache->count = 0;
  cache->kept_bytes = 0;
  cache->pages.unlock(cache->pages.context);
  for (int i = 0; i < count; ++i) cache->pages.release(gone[i].base, gone[i].length, cache->pages.context);
}
