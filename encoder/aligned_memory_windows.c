/* The encoder's aligned blocks on Windows, under the C runtime's own names.
 *
 * FFmpeg's av_malloc, av_realloc and av_free call _aligned_malloc,
 * _aligned_realloc and _aligned_free through their import pointers
 * (__imp__aligned_malloc and so on). Linked into the encoder, this unit
 * defines those pointers, so msvcrt's import stubs are never taken and every
 * aligned block goes through the cache (block_cache.h): large ones from
 * VirtualAlloc, kept for the next frame instead of released at once.
 * scripts/build-encoder.sh checks that the encoder it links imports none of
 * the three. */
#include <windows.h>

#include "block_cache.h"

static void* reserve(size_t length, void* context) {
  (void)context;
  return VirtualAlloc(NULL, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

static void release(void* base, size_t length, void* context) {
  (void)length;
  (void)context;
  VirtualFree(base, 0, MEM_RELEASE);
}

static SRWLOCK kept_lock = SRWLOCK_INIT;

static void lock(void* context) {
  (void)context;
  AcquireSRWLockExclusive(&kept_lock);
}

static void unlock(void* context) {
  (void)context;
  ReleaseSRWLockExclusive(&kept_lock);
}

static gt_block_cache cache = {
    .pages = {reserve, release, lock, unlock, NULL},
    /* Below this the heap serves blocks from its own free lists; from about
     * 512 KB on it maps fresh pages for each. */
    .large = 256 * 1024,
    /* VirtualAlloc's allocation granularity. */
    .granularity = 64 * 1024,
    /* Two packets of a 3840x2160 screen (33 MB each). */
    .keep_bytes = 80 * 1024 * 1024,
};

static void* __cdecl aligned_malloc(size_t size, size_t align) { return gt_block_alloc(&cache, size, align); }

static void __cdecl aligned_free(void* block) { gt_block_free(&cache, block); }

static void* __cdecl aligned_realloc(void* block, size_t size, size_t align) {
  return gt_block_realloc(&cache, block, size, align);
}

/* What a caller compiled against the runtime's headers (declared dllimport)
 * reads, and what one that names the functions directly links to. */
void*(__cdecl* __imp__aligned_malloc)(size_t, size_t) = aligned_malloc;
void(__cdecl* __imp__aligned_free)(void*) = aligned_free;
void*(__cdecl* __imp__aligned_realloc)(void*, size_t, size_t) = aligned_realloc;

/* The runtime's headers declare these dllimport; defined here, they are not. */
#pragma GCC diagnostic ignored "-Wattributes"
void* __cdecl _aligned_malloc(size_t size, size_t align) { return aligned_malloc(size, align); }
void __cdecl _aligned_free(void* block) { aligned_free(block); }
void* __cdecl _aligned_realloc(void* block, size_t size, size_t align) { return aligned_realloc(block, size, align); }
