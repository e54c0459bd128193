// An allocator for large tables that start all zero: the memory comes from calloc, which for a large
// block maps fresh pages the system hands over zeroed, and elements made without arguments are left as
// that memory holds them (all bits zero). A big table then costs no writes when it is made; only the
// pages that are used are ever touched. For element types whose all-zero bits are their default value.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace mem {

template <typename T>
struct ZeroedStorage {
  using value_type = T;
  ZeroedStorage() = default;
  template <typename U>
  ZeroedStorage(const ZeroedStorage<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) std::abort();  // out of memory: nothing in the show recovers from that
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Made without arguments: left as allocated (zero).
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedStorage<U>&) const {
    return true;
  }
};

// A vector whose new elements start as zero bits without being written.
template <typename T>
using ZeroedVector = std::vector<T, ZeroedStorage<T>>;

}  // namespace mem
