// The show's soundtrack, made by our own synthesizer: a 205-second stereo piece whose
// sections change where the scenes change and which accents the show's flashes, explosion,
// strobes and thunder. Rendering is deterministic: the same bytes on every run.
#pragma once

#include <string>
#include <vector>

namespace music {

inline constexpr int kOutputRate = 44100;  // frames per second of the render and the MP3

// Renders the whole piece and writes it as an MP3 to `path` (parent folders are created; the
// file appears complete or not at all). Returns false with a one-line message in `error` on
// failure. `progress` (may be null) is called with values rising from 0 to 1.
bool WriteSoundtrack(const std::string& path, std::string& error, void (*progress)(float) = nullptr);

// The raw render: interleaved stereo float samples at 44100 Hz, loudness-normalised and
// limited, exactly the samples WriteSoundtrack encodes.
std::vector<float> RenderSoundtrack();

}  // namespace music
