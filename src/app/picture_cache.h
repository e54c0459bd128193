// The pictures of the seek's checkpoints, compressed in memory and kept on disk between runs, so that
// a frame whose picture carries the history of the fades is reached without drawing every frame before
// it again. Without a folder they are kept in memory only.
//
// One folder per run kind under the cache folder ($BRINDLE_CACHE_DIR, else $XDG_CACHE_HOME/brindle/
// pictures, else ~/.cache/brindle/pictures), named by a key made of the frame rate, the frame's size
// and samples, a checksum of every file of the data folder and one of the program itself: a picture of
// other data, another size or another build is never found. Each file holds one picture, compressed,
// with its key, its frame and a checksum of its bytes; a file that does not match in every respect is
// not loaded. Files are written under a temporary name and renamed. The cache holds at most
// kMaxCacheBytes: when a write would pass it, the folders of other keys go first, oldest first, and
// then nothing more is written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/show_seeker.h"
#include "platform/gpu/device.h"

class PictureCache final : public PictureStore {
 public:
  static constexpr uint64_t kMaxCacheBytes = uint64_t{512} << 20;
  // Compressed pictures held in memory at the most (the fades' 31 seconds at 800x600 take about 16 MB).
  static constexpr uint64_t kMaxMemoryBytes = uint64_t{64} << 20;

  // The cache folder for this user; empty when none can be named.
  static std::string DefaultFolder();
  // A checksum of every regular file under `dataDir` (names and contents) and of the running program.
  static uint32_t ShowChecksum(const std::string& dataDir);

  // An empty folder keeps the pictures in memory only. `showChecksum` (ShowChecksum, which reads every
  // data file) is asked once, when the cache is first used: a run that never seeks into the fades pays
  // nothing for it.
  PictureCache(std::string folder, int fps, const gpu::FrameDesc& frame, std::function<uint32_t()> showChecksum);

  std::vector<int64_t> Frames() override;
  bool Load(int64_t frame, std::vector<uint8_t>* storage) override;
  bool Save(int64_t frame, const std::vector<uint8_t>& storage) override;
  uint64_t MemoryBytes() const { return memoryBytes_; }

  const std::string& KeyFolder() {
    MakeKey();
    return keyFolder_;
  }

 private:
  // Makes the key and its folder's name on the first call.
  void MakeKey();
  std::string PathOf(int64_t frame) const;
  // Makes room for `bytes` more within the bound; false when there is none.
  bool MakeRoom(uint64_t bytes);

  // A file's bytes checked and decompressed into `storage`.
  bool Unpack(int64_t frame, const std::vector<uint8_t>& file, std::vector<uint8_t>* storage) const;

  std::string folder_, keyFolder_;
  int fps_;
  gpu::FrameDesc frame_;
  std::function<uint32_t()> showChecksum_;  // null once the key is made
  uint64_t key_ = 0;
  std::map<int64_t, std::vector<uint8_t>> memory_;  // frame -> the file's bytes
  uint64_t memoryBytes_ = 0;
};
