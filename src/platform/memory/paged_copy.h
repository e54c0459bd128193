// A copy of a block of bytes, kept as pages so that many copies of a large, mostly unchanging block
// (a vertex buffer, a particle table) cost little: a page of zeros is not stored at all, and a page
// equal to the same page of an earlier copy of the block is shared with it instead of stored again.
// Copies are values: once made, a copy never changes, so sharing pages between them is safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mem {

// Calls f(part, bytes) for the parts of [p, p + n) that lie on pages of memory ever written (in memory or
// swapped out, by Linux's /proc/self/pagemap), or once for the whole range when that cannot be told. The
// other parts were never written and read zero; reading them would make some kernels give them memory of
// their own, which the large tables that start zero (zeroed_storage.h) are made to avoid.
template <typename F>
void ForWrittenParts(const uint8_t* p, size_t n, F f) {
  if (n == 0) return;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  static const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  static const uintptr_t pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p), end = begin + n;
  uint64_t entries[32];
  for (uintptr_t page = begin / pageBytes * pageBytes; page < end;) {
    const size_t count = static_cast<size_t>(std::min<uintptr_t>((end - page + pageBytes - 1) / pageBytes, 32));
    if (pagemap < 0 || ::pread(pagemap, entries, count * sizeof(uint64_t),
                               static_cast<off_t>(page / pageBytes * sizeof(uint64_t))) !=
                           static_cast<ssize_t>(count * sizeof(uint64_t))) {
      f(p + (std::max(page, begin) - begin), end - std::max(page, begin));  // the rest, unknown: read it
      return;
    }
    for (size_t i = 0; i < count; ++i, page += pageBytes) {
      if ((entries[i] >> 62) == 0) continue;  // bit 63 present, bit 62 swapped: neither, never written
      const uintptr_t from = std::max(page, begin), to = std::min(page + pageBytes, end);
      f(p + (from - begin), to - from);
    }
  }
#else
  f(p, n);
#endif
}

class PagedCopy {
 public:
  static constexpr size_t kPageBytes = 64 * 1024;

  // Copies `size` bytes at `data`. `previous`, when given, is an earlier copy of a block of the same size
  // (a copy of another size is ignored): its pages are reused wherever they hold the same bytes.
  static PagedCopy Of(const uint8_t* data, size_t size, const PagedCopy* previous = nullptr) {
    PagedCopy copy;
    copy.size_ = size;
    if (previous != nullptr && previous->size_ != size) previous = nullptr;
    const size_t pages = (size + kPageBytes - 1) / kPageBytes;
    copy.pages_.resize(pages);
    for (size_t i = 0; i < pages; ++i) {
      const size_t begin = i * kPageBytes, bytes = std::min(kPageBytes, size - begin);
      const uint8_t* src = data + begin;
      bool zero = true;
      ForWrittenParts(src, bytes, [&zero](const uint8_t* part, size_t n) { zero = zero && AllZero(part, n); });
      if (zero) continue;
      if (previous != nullptr && previous->pages_[i] && std::memcmp(previous->pages_[i]->data(), src, bytes) == 0) {
        copy.pages_[i] = previous->pages_[i];
        continue;
      }
      copy.pages_[i] = std::make_shared<const std::vector<uint8_t>>(src, src + bytes);
      copy.ownBytes_ += bytes;
    }
    return copy;
  }

  // Writes the copy back over `size` bytes at `data`; false (nothing written) when `size` is not the
  // size of the block copied.
  bool WriteTo(uint8_t* data, size_t size) const {
    if (size != size_) return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
      const size_t begin = i * kPageBytes, bytes = std::min(kPageBytes, size_ - begin);
      if (pages_[i]) {
        std::memcpy(data + begin, pages_[i]->data(), bytes);
      } else {
        ForWrittenParts(data + begin, bytes, [](const uint8_t* part, size_t n) {
          if (!AllZero(part, n)) std::memset(const_cast<uint8_t*>(part), 0, n);
        });
      }
    }
    return true;
  }

  size_t Size() const { return size_; }
  // Bytes this copy stored itself (not shared with the earlier copy it was made against).
  size_t OwnBytes() const { return ownBytes_; }

 private:
  static bool AllZero(const uint8_t* p, size_t n) {
    // Word by word: the blocks copied are tens of megabytes, mostly zero.
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
      uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      if (w != 0) return false;
    }
    for (; i < n; ++i) {
      if (p[i] != 0) return false;
    }
    return true;
  }

  size_t size_ = 0;
  size_t ownBytes_ = 0;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> pages_;
};

}  // namespace mem
