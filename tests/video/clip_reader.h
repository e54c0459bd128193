// Opens a video file back with libavformat and decodes all of it: pictures as RGB, sound as mono
// float, with the times a player would give them (edit lists and skip counts applied by FFmpeg).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedClip {
  std::string container;       // FFmpeg's demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2" or "matroska,webm"
  std::string videoCodec;      // e.g. "h264"
  std::string pixelFormat;     // e.g. "yuv420p"
  int width = 0;
  int height = 0;
  double fps = 0;              // the stream's average frame rate
  std::vector<std::vector<uint8_t>> frames;  // RGB24, top row first, in display order
  std::vector<double> frameSeconds;          // presentation time of each frame

  bool hasAudio = false;
  std::string audioCodec;      // e.g. "mp3"
  int audioRate = 0;
  double audioStartSeconds = 0;  // time of the first sample the decoder outputs
  std::vector<float> audio;      // mono (channels averaged), from audioStartSeconds on
};

bool DecodeClip(const std::string& path, DecodedClip* out, std::string* error);
