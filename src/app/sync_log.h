// The show time of the frames drawn beside the sound device's own play position read at the same
// moment, for checking from outside that the picture follows the music (bench/soak.sh). Off unless the
// environment names a file: BRINDLE_SYNC_LOG=FILE. One line a second of the run, "frame_ms device_ms",
// or "frame_ms -" when no device plays the music at that frame (no sound, the device lost, or its
// queue still holding what was heard before a seek).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

class SyncLog {
 public:
  // The log the environment asks for; an empty one (Note does nothing) when it asks for none or the
  // file cannot be written (said on stderr).
  static SyncLog FromEnvironment();

  bool On() const { return file_ != nullptr; }
  // A frame drawn at frameMs, with the device's position read beside it; wallMs on any steady clock.
  void Note(int32_t frameMs, std::optional<double> deviceMs, int64_t wallMs);

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  std::optional<int64_t> lastWallMs_;
};
