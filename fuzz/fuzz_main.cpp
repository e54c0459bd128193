// libFuzzer entry point of one target; BRINDLE_FUZZ_TARGET names its function in fuzz/targets.h.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::BRINDLE_FUZZ_TARGET(data, size);
}
