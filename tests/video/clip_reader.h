// Opens a video file back with libavformat and decodes all of it: pictures as RGB, sound as mono
// float, with the times a player would give them (edit lists and skip counts applied by FFmpeg). Or
// lists its packets as they are stored, without decoding.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

// One stored packet; times in its stream's time base.
struct StoredPacket {
  int64_t pts = 0;
  int64_t dts = 0;  // INT64_MIN where the container stores none (Matroska)
  int64_t duration = 0;
  bool key = false;
  std::vector<uint8_t> data;
};

struct ClipPackets {
  std::map<std::string, std::string> tags;  // the file's metadata, keys in lower case
  std::pair<int, int> videoTimeBase{0, 1};  // numerator, denominator
  std::pair<int, int> audioTimeBase{0, 1};
  std::vector<StoredPacket> video;          // in the order they are stored (decoding order)
  std::vector<StoredPacket> audio;
};

bool ReadClipPackets(const std::string& path, ClipPackets* out, std::string* error);
