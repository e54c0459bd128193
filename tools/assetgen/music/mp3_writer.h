// MP3 output of the soundtrack through LAME.
#pragma once

#include <string>
#include <vector>

namespace music {

// Encodes interleaved stereo 44.1 kHz float samples as a 192 kbit/s constant-bit-rate MP3
// whose first frame is the LAME info tag (encoder delay and padding, so a gapless decoder
// returns exactly the input's samples). Writes a temporary file beside `path` and renames it
// over `path`; creates missing parent folders. On failure returns false, leaves `path`
// untouched and puts one line into `error`. `progress` (may be null) gets from .. to.
bool WriteMp3(const std::vector<float>& interleaved, const std::string& path, std::string& error,
              void (*progress)(float), float from, float to);

}  // namespace music
