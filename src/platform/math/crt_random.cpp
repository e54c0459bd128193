/*
 * Hands every caller one generator, built on the first call.
 */
#include "platform/math/crt_random.h"

namespace m3d {

CrtRandom& SharedRandom() {
  static CrtRandom generator;
  return generator;
}

}  // namespace m3d
