// MP3 decoding from memory with libmpg123, gapless (position 0 is the music's first sample, not the
// encoder's padding), to interleaved 16-bit stereo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

struct Pcm {
  int sampleRate = 0;
  std::vector<int16_t> samples;  // interleaved stereo
  int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

bool DecodeMp3(const uint8_t* data, size_t size, Pcm* out, std::string* error);

}  // namespace audio
