// The heap of the process: one allocator arena for every thread.
//
// glibc gives each thread that allocates an arena of its own. The read-ahead of loading decodes the
// pictures and parses the meshes on a worker thread (assets/file_prefetch.h), so that memory comes from
// the worker's arena and goes back to it when the main thread frees it after the upload; nothing else
// ever allocates there again, and glibc returns an arena's top to the system only beyond a trim
// threshold that its dynamic mmap threshold has by then raised to twice the largest block freed (the
// 4 MB mosaic picture, the 4.9 MB soundtrack). So 6 to 12 MB stayed resident, unused, for the whole run.
// With one arena the main thread reuses that memory for what it makes next (textures, checkpoints), and
// fresh pages it would otherwise fault in. The threads that allocate little and rarely (llvmpipe's,
// the capture's encoder) take the arena's lock without measurable cost.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mem {

// Call first thing in main(), before any thread is started.
inline void UseOneHeapArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace mem
