// Deterministic randomness for the asset generator: a seeded generator and gradient noise
// that can repeat with a whole-number period, so that textures tile without seams.
#pragma once

#include <cstdint>

namespace assetgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next();
    float Uniform();                     // 0 <= v < 1
    float Range(float lo, float hi);     // lo <= v < hi
    int Int(int lo, int hiInclusive);

private:
    uint64_t state_;
};

// Integer hash of up to four coordinates and a seed.
uint32_t Hash(int32_t x, int32_t y, int32_t z, int32_t w, uint32_t seed);
float HashUnit(int32_t x, int32_t y, uint32_t seed);  // 0 <= v < 1

// Gradient noise in about -1..1. A period of 0 means no repetition along that axis; a
// positive period makes the noise repeat every `period` units of its input.
float Noise2(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float Noise3(float x, float y, float z, uint32_t seed, int periodX = 0, int periodY = 0,
             int periodZ = 0);

// Fractal sum of octaves: frequency doubles and amplitude halves each octave; the periods
// double with the frequency so a tiling base stays tiling. Result about -1..1.
float Fbm2(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);
float Fbm3(float x, float y, float z, uint32_t seed, int octaves, int periodX = 0,
           int periodY = 0, int periodZ = 0);
// Cellular noise: distance to the nearest feature point (0..~1.2) in a tiling grid.
float Cells2(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);

}  // namespace assetgen
