// Decodes an MP3 file with libmpg123, gapless decoding on, into interleaved float samples.
#pragma once

#include <string>
#include <vector>

struct DecodedMp3 {
  bool ok = false;
  std::string error;
  long rate = 0;
  int channels = 0;
  int bitrateKbps = 0;
  bool constantBitrate = false;
  long long reportedFrames = -1;  // mpg123_length after a full scan
  std::vector<float> samples;     // interleaved
  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

DecodedMp3 DecodeMp3(const std::string& path);
