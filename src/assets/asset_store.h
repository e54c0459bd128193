// The asset store: the texture, mesh and text tables, the data directory that show file names are
// looked up in, the list of files that failed to load and the error log written from it.
//
// Slots are small integers (assets/show_files.h names them); nothing outside this store opens or names
// a file. The store is filled once, during loading, and only read afterwards. A file that cannot be
// loaded leaves its slot empty and its name in the missing-file list; the show runs on without it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/device.h"

class FilePrefetch;
struct DecodedPicture;
struct ParsedMesh;

constexpr int kTextureSlots = 180;
constexpr int kMeshSlots = 11;
constexpr int kTextSlots = 60;

struct MeshSlot {
  std::unique_ptr<gpu::Mesh> mesh;
  // One per subset, possibly null. Subsets whose materials name the same picture share its texture,
  // in one mesh and across meshes (the town and the city name the same facades).
  std::vector<std::shared_ptr<gpu::Texture>> subsetTextures;
  uint32_t subsetCount = 0;
};

class AssetStore {
 public:
  // `dataDir` is where the show's relative file names are looked up and Error.txt is written;
  // `dataDirsSearched` every directory looked at for the data (for the summary line when none of the
  // files is found). The device creates the textures and meshes.
  AssetStore(gpu::Device& device, std::string dataDir, std::vector<std::string> dataDirsSearched = {});
  ~AssetStore();
  AssetStore(const AssetStore&) = delete;
  AssetStore& operator=(const AssetStore&) = delete;

  // --- loading into the tables (assets/tables.cpp) ---
  // Both loaders take the slot first, then the file that goes into it: the order of every other slot
  // operation here (PutTexture, PutMesh, SetText) and of the loading plan's rows, so that a call reads
  // as "slot <- file" whichever table it fills.
  void LoadTexture(int slot, const char* fileName);
  void LoadMesh(int slot, const char* fileName);
  // Takes pictures and meshes from `prefetch` where it has them ready (null: reads every file here).
  void UsePrefetch(std::shared_ptr<FilePrefetch> prefetch);
  // Maps a show file name ('\' separators) to a path under the data directory; false when the name
  // could reach outside it.
  bool ResolveDataPath(const char* fileName, std::string* path) const;
  // The whole soundtrack file in one block (empty when it cannot be read, with the reason in `problem`);
  // the music plays from memory.
  // Not a counted load: a missing soundtrack is the caller's to report.
  std::vector<uint8_t> ReadSoundtrack(const char* fileName, std::string* problem = nullptr) const;
  // Entry `index` of the text table (constant strings; every entry is "" until set).
  void SetText(int index, const char* text);
  // Drops every texture and mesh while the device is still alive.
  void Release();

  // --- reading the tables ---
  gpu::Texture* Texture(int slot) const;           // null for an empty slot or one outside the table
  const MeshSlot* Mesh(int slot) const;            // null outside the table
  uint32_t SubsetCount(int meshSlot) const;        // 0 for an empty slot or one outside the table
  const char* Text(int index) const;               // "" outside the table; never null

  // Puts a texture or mesh made without a file into a slot (tests); returns what the slot held.
  std::unique_ptr<gpu::Texture> PutTexture(int slot, std::unique_ptr<gpu::Texture> texture);
  MeshSlot PutMesh(int slot, MeshSlot mesh);

  // --- missing files and the error log (assets/error_log.cpp) ---
  void RecordMissingFile(const char* fileName);
  void LogError();
  // Loading problems are said on stderr once loading is over: one line per file, or one summary line
  // when not a single file was found (the data directory is wrong, not the files). `soundtrackFound`
  // tells whether the soundtrack file was read.
  void ReportLoadProblem(const std::string& line);
  void ReportLoadProblems(bool soundtrackFound);
  // A load attempt the error log counts, failed or not (the camera keys count too).
  void CountLoad() { ++filesTried_; }
  const std::vector<const char*>& MissingFiles() const { return missingFiles_; }
  int FilesTried() const { return filesTried_; }
  const std::string& DataDir() const { return dataDir_; }

 private:
  // The file from the read-ahead when it has it, else read here.
  DecodedPicture ReadPicture(const std::string& path);
  ParsedMesh ReadMesh(const std::string& path);
  // The texture of a mesh material's picture at `path`, made once: null with the reason in `error`
  // when it cannot be loaded.
  std::shared_ptr<gpu::Texture> MaterialTexture(const std::string& path, std::string* error);

  gpu::Device& device_;
  std::shared_ptr<FilePrefetch> prefetch_;
  std::string dataDir_;
  std::vector<std::string> dataDirsSearched_;

  std::array<std::unique_ptr<gpu::Texture>, kTextureSlots> textureTable_;
  std::array<MeshSlot, kMeshSlots> meshTable_;
  std::array<const char*, kTextSlots> textTable_{};

  std::vector<const char*> missingFiles_;  // names in the order their loads failed
  int filesTried_ = 0;
  std::vector<std::string> loadProblems_;  // stderr lines waiting for the end of loading
  std::set<std::string> materialProblems_;  // material pictures already said
  // Each material picture loaded so far, by path (null and the reason when it failed). A texture
  // sits in the device's memory once however many subsets draw with it.
  struct MaterialPicture {
    std::shared_ptr<gpu::Texture> texture;
    std::string error;
  };
  std::map<std::string, MaterialPicture> materialPictures_;
};
