// The largest single request to operator new between Start and Stop. Linking alloc_tracker.cpp
// replaces the global operator new and delete of the whole test program with counting versions.
#pragma once

#include <cstddef>

namespace robustness {

void StartTrackingAllocations();
size_t StopTrackingAllocations();  // the largest request seen, in bytes

}  // namespace robustness
