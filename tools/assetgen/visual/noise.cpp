/*
 * Supplies repeatable pseudo-random values and tileable procedural noise. Rng advances its own
 * state on each draw, so its results depend on call order, while the free functions hash lattice
 * coordinates with a seed and give the same answer in any order. Gradient noise blends hashed
 * corner gradients, the Fbm functions sum octaves of it, and Cells2 measures the distance to
 * hashed points. Positive periods wrap the lattice before hashing, which makes the pattern repeat.
 */
#include "noise.h"

#include <cmath>

namespace assetgen {

uint32_t Rng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and 1.0 is never returned.
float Rng::Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

// Both ends are inclusive: for 2 and 5 the span is 4, and the remainder 0 to 3 is added to 2. An
// empty or single-value range returns lo without advancing the state, so later draws do not shift.
int Rng::Int(int lo, int hi) {
    if (hi <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int>(Next() % span);
}

uint32_t Hash(int32_t x, int32_t y, int32_t z, int32_t w, uint32_t seed) {
    uint32_t h = seed * 0x27d4eb2dU + 0x165667b1U;
    auto mix = [&h](uint32_t v) {
        h ^= v * 0xcc9e2d51U;
        h = (h << 15) | (h >> 17);
        h *= 0x1b873593U;
        h = (h << 13) | (h >> 19);
        h = h * 5 + 0xe6546b64U;
    };
    mix(static_cast<uint32_t>(x));
    mix(static_cast<uint32_t>(y));
    mix(static_cast<uint32_t>(z));
    mix(static_cast<uint32_t>(w));
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h;
}

float HashUnit(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<float>(Hash(x, y, 0, 0, seed) >> 8) * (1.0f / 16777216.0f);
}

namespace {

// C++ remainders take the sign of the dividend, so -1 with period 4 gives -1 and is lifted to 3. A
// period of zero or less turns wrapping off.
inline int Wrap(int i, int period) {
    if (period <= 0) return i;
    int r = i % period;
    return r < 0 ? r + period : r;
}

// Slope is zero at 0 and 1, so neighbouring cells join without visible creases.
inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

inline float Grad2(int x, int y, uint32_t seed, float dx, float dy) {
    uint32_t h = Hash(x, y, 0, 0, seed);
    // The low 16 bits pick an angle on the full circle; 16384, for example, is a quarter turn,
    // which makes the result roughly dy.
    float a = static_cast<float>(h & 0xFFFF) * (6.2831853f / 65536.0f);
    return std::cos(a) * dx + std::sin(a) * dy;
}

inline float Grad3(int x, int y, int z, uint32_t seed, float dx, float dy, float dz) {
    switch (Hash(x, y, z, 0, seed) % 12) {
        case 0: return dx + dy;
        case 1: return -dx + dy;
        case 2: return dx - dy;
        case 3: return -dx - dy;
        case 4: return dx + dz;
        case 5: return -dx + dz;
        case 6: return dx - dz;
        case 7: return -dx - dz;
        case 8: return dy + dz;
        case 9: return -dy + dz;
        case 10: return dy - dz;
        default: return -dy - dz;
    }
}

}  // namespace

float Noise2(float x, float y, uint32_t seed, int px, int py) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    // Both corners are wrapped separately: with px 4 and x 3.5 they become 3 and 0, the same pair
    // that x -0.5 gets.
    int x0 = Wrap(ix, px), x1 = Wrap(ix + 1, px), y0 = Wrap(iy, py), y1 = Wrap(iy + 1, py);
    float n00 = Grad2(x0, y0, seed, dx, dy);
    float n10 = Grad2(x1, y0, seed, dx - 1, dy);
    float n01 = Grad2(x0, y1, seed, dx, dy - 1);
    float n11 = Grad2(x1, y1, seed, dx - 1, dy - 1);
    float u = Fade(dx), v = Fade(dy);
    float a = n00 + (n10 - n00) * u;
    float b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.41f;
}

float Noise3(float x, float y, float z, uint32_t seed, int px, int py, int pz) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    float dx = x - fx, dy = y - fy, dz = z - fz;
    int x0 = Wrap(ix, px), x1 = Wrap(ix + 1, px);
    int y0 = Wrap(iy, py), y1 = Wrap(iy + 1, py);
    int z0 = Wrap(iz, pz), z1 = Wrap(iz + 1, pz);
    float u = Fade(dx), v = Fade(dy), w = Fade(dz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float c000 = Grad3(x0, y0, z0, seed, dx, dy, dz);
    float c100 = Grad3(x1, y0, z0, seed, dx - 1, dy, dz);
    float c010 = Grad3(x0, y1, z0, seed, dx, dy - 1, dz);
    float c110 = Grad3(x1, y1, z0, seed, dx - 1, dy - 1, dz);
    float c001 = Grad3(x0, y0, z1, seed, dx, dy, dz - 1);
    float c101 = Grad3(x1, y0, z1, seed, dx - 1, dy, dz - 1);
    float c011 = Grad3(x0, y1, z1, seed, dx, dy - 1, dz - 1);
    float c111 = Grad3(x1, y1, z1, seed, dx - 1, dy - 1, dz - 1);
    float a = lerp(lerp(c000, c100, u), lerp(c010, c110, u), v);
    float b = lerp(lerp(c001, c101, u), lerp(c011, c111, u), v);
    return lerp(a, b, w) * 0.95f;
}

float Fbm2(float x, float y, uint32_t seed, int octaves, int px, int py) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise2(x, y, seed + 101u * o, px, py);
        norm += amp;
        x *= 2;
        y *= 2;
        // Periods double along with the coordinates, so every octave still repeats over the
        // original distance; zero stays zero and remains unwrapped.
        px *= 2;
        py *= 2;
        amp *= 0.5f;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the range independent of the
    // octave count. At least one octave is needed, or this is 0/0.
    return sum / norm;
}

float Fbm3(float x, float y, float z, uint32_t seed, int octaves, int px, int py, int pz) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise3(x, y, z, seed + 101u * o, px, py, pz);
        norm += amp;
        x *= 2;
        y *= 2;
        z *= 2;
        px *= 2;
        py *= 2;
        pz *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

float Cells2(float x, float y, uint32_t seed, int px, int py) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float best = 10;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int cx = ix + i, cy = iy + j;
            int hx = Wrap(cx, px), hy = Wrap(cy, py);
            float ox = HashUnit(hx, hy, seed), oy = HashUnit(hx, hy, seed ^ 0x5bd1e995u);
            // The distance uses the unwrapped cell; only the hash uses the wrapped one. With px 4,
            // cell 4 borrows the point of cell 0 but stays next to cell 3.
            float dx = cx + ox - x, dy = cy + oy - y;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d < best) best = d;
        }
    return best;
}

}  // namespace assetgen
