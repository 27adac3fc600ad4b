/* The aligned blocks of the encoder (FFmpeg's av_malloc, av_realloc and
 * av_free), with the large ones kept for the next request instead of being
 * given back to the system at once.
 *
 * The screen grabber allocates each frame's packet anew, the whole screen's
 * pixels (3.7 MB at 1280x720, 8.3 MB at 1920x1080), and frees it once the
 * frame is decoded. The Windows heap serves a block that large straight from
 * fresh pages and unmaps them at the free, so every frame cost a fault and a
 * zeroed page for each 4 KB of it, and an unmapping that every core the
 * encoder ran on has to take note of. Kept here, the next frame's packet
 * lands in pages already mapped.
 *
 * Small blocks come from the C library's malloc, large ones from whole pages
 * of a page source; the Windows side (aligned_memory_windows.c) gives the
 * pages, the lock, and the C runtime's names. Portable, so that the rules are
 * tested on Linux. */
#ifndef GRAVADOR_TAVU_ENCODER_BLOCK_CACHE_H
#define GRAVADOR_TAVU_ENCODER_BLOCK_CACHE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where large blocks come from. reserve gives length bytes of readable and
 * writable pages aligned to the cache's granularity, or NULL; release gives
 * them back. lock and unlock guard the kept blocks; neither page call is made
 * with the lock held. */
typedef struct gt_page_source {
  void* (*reserve)(size_t length, void* context);
  void (*release)(void* base, size_t length, void* context);
  void (*lock)(void* context);
  void (*unlock)(void* context);
  void* context;
} gt_page_source;

enum { GT_BLOCKS_KEPT = 4 };

typedef struct gt_kept_block {
  void* base;
  size_t length;
} gt_kept_block;

typedef struct gt_block_cache {
  gt_page_source pages;
  size_t large;       /* a block of at least this size is made of whole pages */
  size_t granularity; /* what a page source's lengths are rounded to (a power of two) */
  size_t keep_bytes;  /* at most this much is kept, and at most GT_BLOCKS_KEPT blocks */
  /* The kept blocks, oldest first. */
  gt_kept_block kept[GT_BLOCKS_KEPT];
  int count;
  size_t kept_bytes;
} gt_block_cache;

/* _aligned_malloc: size bytes aligned to align (a power of two), or NULL with
 * errno set (EINVAL for another alignment, ENOMEM). */
void* gt_block_alloc(gt_block_cache* cache, size_t size, size_t align);
/* _aligned_free: NULL is ignored; a pointer that no call here gave aborts. */
void gt_block_free(gt_block_cache* cache, void* block);
/* _aligned_realloc: the first min(old, new) bytes move with the block; size 0
 * frees it and gives NULL; on failure the old block stays as it was. */
void* gt_block_realloc(gt_block_cache* cache, void* block, size_t size, size_t align);
/* Gives every kept block back to the page source. */
void gt_block_cache_clear(gt_block_cache* cache);

#ifdef __cplusplus
}
#endif

#endif
