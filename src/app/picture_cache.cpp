/*
 * Stores compressed pictures by frame number, in a map in memory and, when there is a folder, as
 * files on disk with the same bytes. Frames, Load and Save go through MakeKey before they touch
 * either, because the folder's name and the check in Unpack both depend on the key. Save packs a
 * picture behind a Header, has MakeRoom clear space on disk, writes the file and then keeps the
 * bytes in memory_. Load takes the bytes from memory_ first, else from disk, and Unpack checks
 * both alike.
 */
#include "app/picture_cache.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file/data_file.h"
#include "platform/file/output_file.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'b', 'r', 'p', 'i', 'c', '0', '1', '\n'};

// The file: magic, key, frame, the picture's size, its CRC-32, the compressed size, then the
// compressed bytes; integers little-endian as this machine writes them (a file from another kind of
// machine fails its checks and is not used).
struct Header {
  // The struct is copied to and from the file byte for byte, so the order and width of its fields
  // are the file format. A change here needs a new kMagic, so that Unpack turns the older files
  // away.
  char magic[8];
  uint64_t key;
  int64_t frame;
  uint64_t size;
  uint64_t crc;
  uint64_t compressedSize;
};

// Continues a running CRC, so calls can be chained over several buffers; 0 starts a new one. zlib
// takes a 32-bit length, hence the pieces of at most 1 GiB: 2.5 GiB goes through in three calls.
uint32_t Crc(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const Bytef*>(data);
  while (n > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, p, chunk));
    p += chunk;
    n -= chunk;
  }
  return crc;
}

// A file that cannot be read leaves the checksum as it came in.
uint32_t CrcOfFile(uint32_t crc, const fs::path& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (datafile::ReadDataFile(path.string(), &bytes, &error)) crc = Crc(crc, bytes.data(), bytes.size());
  return crc;
}

// A folder that does not exist counts as 0 bytes, since the error code ends the loop before its
// first step.
uint64_t FolderBytes(const fs::path& dir) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

}  // namespace

std::string PictureCache::DefaultFolder() {
  if (const char* dir = std::getenv("BRINDLE_CACHE_DIR"); dir != nullptr && *dir != '\0') return dir;
  // A relative path is passed over here and for HOME, as it would put the cache under whatever the
  // working directory is. BRINDLE_CACHE_DIR is taken as given.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/brindle/pictures";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.cache/brindle/pictures";
  }
  return {};
}

uint32_t PictureCache::ShowChecksum(const std::string& dataDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Directory iteration has no fixed order, and the CRC depends on order: without the sort the
  // same data could give another key on the next run.
  std::sort(files.begin(), files.end());
  uint32_t crc = 0;
  for (const fs::path& f : files) {
    const std::string name = fs::relative(f, dataDir, ec).string();
    // The name is relative, so moving the data folder keeps the key. The extra byte is the
    // string's terminating zero, which parts the name from the contents: "ab" then "c" differs
    // from "a" then "bc".
    crc = Crc(crc, name.data(), name.size() + 1);
    crc = CrcOfFile(crc, f);
  }
  return CrcOfFile(crc, "/proc/self/exe");
}

PictureCache::PictureCache(std::string folder, int fps, const gpu::FrameDesc& frame,
                           std::function<uint32_t()> showChecksum)
    : folder_(std::move(folder)), fps_(fps), frame_(frame), showChecksum_(std::move(showChecksum)) {}

void PictureCache::MakeKey() {
  // The callback doubles as the flag: once it has been called it is set to null, and later calls
  // return here with key_ and keyFolder_ settled.
  if (!showChecksum_) return;
  const uint32_t showChecksum = showChecksum_();
  showChecksum_ = nullptr;
  const uint32_t run[4] = {static_cast<uint32_t>(fps_), frame_.width, frame_.height, frame_.samples};
  // The upper 32 bits are the show's checksum, the lower 32 the CRC of the four run values
  // continued from it. Printed as 16 hex digits, this names the folder.
  key_ = (uint64_t{showChecksum} << 32) | Crc(showChecksum, run, sizeof run);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key_));
  if (!folder_.empty()) keyFolder_ = folder_ + "/" + name;
}

std::string PictureCache::PathOf(int64_t frame) const { return keyFolder_ + "/" + std::to_string(frame) + ".pic"; }

std::vector<int64_t> PictureCache::Frames() {
  MakeKey();
  std::vector<int64_t> frames;
  for (const auto& [frame, file] : memory_) frames.push_back(frame);
  std::error_code ec;
  // The map's keys are already sorted and unique, so without a folder the list is complete here.
  if (keyFolder_.empty()) return frames;
  for (fs::directory_iterator it(keyFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    if (p.extension() != ".pic") continue;
    const std::string stem = p.stem().string();
    // Other files in the folder are skipped. Digits alone, and at most 12 of them, also mean that
    // stoll below can neither throw nor overflow.
    if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || stem.size() > 12) continue;
    frames.push_back(std::stoll(stem));
  }
  // A frame held both in memory and on disk was listed twice; unique drops only neighbours, so the
  // sort must come first.
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

bool PictureCache::Load(int64_t frame, std::vector<uint8_t>* storage) {
  MakeKey();
  if (const auto it = memory_.find(frame); it != memory_.end()) return Unpack(frame, it->second, storage);
  std::vector<uint8_t> file;
  std::string error;
  if (keyFolder_.empty() || !datafile::ReadDataFile(PathOf(frame), &file, &error)) return false;
  return Unpack(frame, file, storage);
}

bool PictureCache::Unpack(int64_t frame, const std::vector<uint8_t>& file, std::vector<uint8_t>* storage) const {
  if (file.size() < sizeof(Header)) return false;
  Header h;
  std::memcpy(&h, file.data(), sizeof h);
  // These checks come before the allocation, so a damaged size field cannot ask for more than
  // kMaxFileBytes. The compressed size must match the rest of the file exactly, which catches a
  // file cut short.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != key_ || h.frame != frame ||
      h.compressedSize != file.size() - sizeof h || h.size > datafile::kMaxFileBytes) {
    return false;
  }
  storage->assign(static_cast<size_t>(h.size), 0);
  uLongf size = static_cast<uLongf>(h.size);
  // uncompress reads size as the room available and sets it to the bytes produced, so a stream
  // that ends early is caught by the comparison with h.size.
  if (uncompress(storage->data(), &size, file.data() + sizeof h, static_cast<uLong>(h.compressedSize)) != Z_OK ||
      size != h.size || Crc(0, storage->data(), storage->size()) != h.crc) {
    storage->clear();
    return false;
  }
  return true;
}

// With 500 MiB in the folder and 20 MiB to write, the sum passes 512 MiB; removing another key's
// folder of 30 MiB leaves 470, and the write fits. The current key's own folder is not a
// candidate.
bool PictureCache::MakeRoom(uint64_t bytes) {
  std::error_code ec;
  uint64_t total = FolderBytes(folder_);
  if (total + bytes <= kMaxCacheBytes) return true;
  // Other keys' folders, oldest first.
  std::vector<std::pair<fs::file_time_type, fs::path>> others;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && it->path() != fs::path(keyFolder_)) others.push_back({it->last_write_time(ec), it->path()});
  }
  std::sort(others.begin(), others.end());
  for (const auto& [time, dir] : others) {
    fs::remove_all(dir, ec);
    // Counted afresh rather than subtracted, so a folder that could not be removed in full still
    // counts.
    total = FolderBytes(folder_);
    if (total + bytes <= kMaxCacheBytes) return true;
  }
  return false;
}

bool PictureCache::Save(int64_t frame, const std::vector<uint8_t>& storage) {
  if (storage.empty()) return false;
  MakeKey();
  // compressBound gives the worst case, so the buffer is large enough even for a picture that does
  // not shrink. compress2 then sets compressedSize to the real length.
  uLongf compressedSize = compressBound(static_cast<uLong>(storage.size()));
  std::vector<uint8_t> file(sizeof(Header) + compressedSize);
  if (compress2(file.data() + sizeof(Header), &compressedSize, storage.data(), static_cast<uLong>(storage.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key_;
  h.frame = frame;
  h.size = storage.size();
  h.crc = Crc(0, storage.data(), storage.size());
  h.compressedSize = compressedSize;
  std::memcpy(file.data(), &h, sizeof h);
  // Cuts off the unused tail; Unpack would refuse a file longer than its header says.
  file.resize(sizeof h + compressedSize);
  file.shrink_to_fit();  // kept in memory: not the room the compressor was given
  if (!keyFolder_.empty()) {
    std::error_code ec;
    fs::create_directories(keyFolder_, ec);
    std::string error;
    // A cache: a write that fails or finds no room is no loss.
    if (!ec && MakeRoom(file.size())) datafile::WriteOutputFile(PathOf(frame), file.data(), file.size(), &error);
  }
  // A frame already in memory keeps its first copy, so memoryBytes_ counts each entry once. Past
  // the bound, nothing is evicted: the new picture is just not held in memory.
  if (memoryBytes_ + file.size() > kMaxMemoryBytes || memory_.count(frame) != 0) return !keyFolder_.empty();
  memoryBytes_ += file.size();
  memory_[frame] = std::move(file);
  return true;
}
