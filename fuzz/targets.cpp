#include "targets.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/camera.h"
#include "platform/audio/mp3_decode.h"
#include "platform/gpu/device.h"
#include "platform/image/decoders.h"
#include "platform/image/image.h"
#include "platform/mesh/xmesh.h"
#include "render/toolkit.h"

namespace fuzz {
namespace {

// A broken promise of a reader: reported, then the process aborts so the input is kept.
void Require(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
  std::abort();
}

// A data directory of our own for the targets that go through the show's loaders, removed at exit.
class ScratchData {
 public:
  ScratchData() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle-fuzz-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "Data" / "GFX2D");
    std::filesystem::create_directories(dir_ / "Data" / "EFFETS");
  }
  ~ScratchData() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& Dir() const { return dir_; }

  // Puts `size` bytes under the show's name (a relative name with '\' separators).
  void Write(const char* showName, const uint8_t* data, size_t size) const {
    std::string relative(showName);
    for (char& c : relative)
      if (c == '\\') c = '/';
    const std::filesystem::path path = dir_ / relative;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Require(f != nullptr, "a scratch file can be written");
    Require(size == 0 || std::fwrite(data, 1, size, f) == size, "a scratch file can be written");
    std::fclose(f);
  }

 private:
  std::filesystem::path dir_;
};

// The show's loaders and toolkit on the null device, with the scratch directory as their data
// directory, made once.
struct NullShow {
  ScratchData scratch;
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  std::unique_ptr<AssetStore> assets = std::make_unique<AssetStore>(*device, scratch.Dir().string());
  CameraPath path;
  std::unique_ptr<Toolkit> toolkit = std::make_unique<Toolkit>(*device, *assets);

  // Back to nothing loaded, nothing missing, every allocation of the run given back (the fuzzer
  // looks for leaks whenever a run ends with more allocations than it freed, which is slow).
  void Reset() {
    toolkit.reset();
    assets = std::make_unique<AssetStore>(*device, scratch.Dir().string());
    path = CameraPath{};
    toolkit = std::make_unique<Toolkit>(*device, *assets);
  }
};

NullShow& TheShow() {
  static NullShow* show = new NullShow;  // lives to the end of the process
  static const bool cleanup = (std::atexit([] { delete show; }), true);
  (void)cleanup;
  return *show;
}

// The show for one run, reset when the run ends.
class ShowRun {
 public:
  ShowRun() : show_(TheShow()) {}
  ~ShowRun() { show_.Reset(); }
  NullShow& operator*() const { return show_; }
  NullShow* operator->() const { return &show_; }

 private:
  NullShow& show_;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameKey(const CameraKey& a, const CameraKey& b) {
  return a.time == b.time && SameBits(a.position.x, b.position.x) && SameBits(a.position.y, b.position.y) &&
         SameBits(a.position.z, b.position.z) && SameBits(a.rotation.x, b.rotation.x) &&
         SameBits(a.rotation.y, b.rotation.y) && SameBits(a.rotation.z, b.rotation.z);
}

// What every decoder promises: on success a whole picture within the limits and a full mip chain
// down to 1x1; on failure a reason and no picture.
void CheckDecoded(bool ok, const img::Image& image, const std::string& error) {
  if (!ok) {
    Require(!error.empty(), "a refused picture has a reason");
    Require(image.rgba.empty() && image.width == 0 && image.height == 0, "a refused picture leaves no texels");
    return;
  }
  Require(image.width >= 1 && image.height >= 1 && image.width <= img::kMaxImageSide &&
              image.height <= img::kMaxImageSide,
          "a decoded picture has sides within 1..8192");
  Require(image.rgba.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4,
          "a decoded picture holds width*height RGBA texels");
  const std::vector<img::Image> chain = img::BuildMipChain(image);
  int expectedLevels = 1;
  for (int side = std::max(image.width, image.height); side > 1; side /= 2) ++expectedLevels;
  Require(static_cast<int>(chain.size()) == expectedLevels, "the mip chain halves down to 1x1");
  Require(chain.back().width == 1 && chain.back().height == 1 && chain.back().rgba.size() == 4,
          "the last mip level is one texel");
}

using Decoder = bool (*)(const uint8_t*, size_t, img::Image&, std::string&);

int FuzzDecoder(Decoder decode, const uint8_t* data, size_t size) {
  img::Image image;
  std::string error;
  const bool ok = decode(data, size, image, error);
  CheckDecoded(ok, image, error);
  return 0;
}

}  // namespace

int FuzzCameraKeys(const uint8_t* data, size_t size) {
  ShowRun show;
  // The key reader over text in memory gives what the loader must have stored from the file.
  const std::vector<camera::FileKey> keys =
      camera::ParseKeys(std::string_view(reinterpret_cast<const char*>(data), size));
  std::array<CameraKey, kCameraKeys> expected{};
  for (const camera::FileKey& k : keys) {
    if (k.keyNumber < 0 || k.keyNumber >= kCameraKeys) continue;
    expected[static_cast<size_t>(k.keyNumber)] = CameraKey{k.time, k.position, k.rotation};
    expected[0] = CameraKey{1, expected[1].position, expected[1].rotation};
  }

  show->scratch.Write("camera.txt", data, size);
  show->path.LoadCameraPaths(*show->assets, "camera.txt");
  Require(show->assets->MissingFiles().empty(), "a readable camera file is not missing");
  for (size_t i = 0; i < expected.size(); ++i)
    Require(SameKey(show->path.Keys()[i], expected[i]), "the file and the text give the same keys");

  // Playback over the keys read: at each key time, between keys, before the first and far after the last.
  const float times[] = {-1.0f, 0.0f, 1.0f, 500.0f, 203070.0f, 4.0e9f, 3.0e38f};
  Toolkit& tk = *show->toolkit;
  for (float t : times) (void)tk.PlayCameraPath(show->path, t);
  for (size_t i = 1; i < 64 && i < keys.size(); ++i) {
    (void)tk.PlayCameraPath(show->path, static_cast<float>(keys[i].time));
    (void)tk.PlayCameraPath(show->path, static_cast<float>(keys[i].time) + 0.5f);
  }
  return 0;
}

int FuzzJpeg(const uint8_t* data, size_t size) { return FuzzDecoder(img::detail::DecodeJpeg, data, size); }
int FuzzPng(const uint8_t* data, size_t size) { return FuzzDecoder(img::detail::DecodePng, data, size); }
int FuzzTga(const uint8_t* data, size_t size) { return FuzzDecoder(img::detail::DecodeTga, data, size); }

int FuzzPicture(const uint8_t* data, size_t size) {
  // The first byte picks one of the show's picture names (extensions in either case); the rest is the file.
  static const char* const kNames[] = {
      "Data\\GFX2D\\loading.jpg", "Data\\EFFETS\\bruit.png", "Data\\GFX2D\\zorb1.tga",
      "Data\\EFFETS\\GRASS.JPG",  "Data\\EFFETS\\16_9.tga",  "tesvar.JPG",
  };
  constexpr int kSlot = 90;
  const char* name = kNames[size > 0 ? data[0] % std::size(kNames) : 0];
  const uint8_t* file = size > 0 ? data + 1 : data;
  const size_t fileSize = size > 0 ? size - 1 : 0;

  ShowRun show;
  show->scratch.Write(name, file, fileSize);
  show->assets->LoadTexture(kSlot, name);
  const gpu::Texture* texture = show->assets->Texture(kSlot);
  const std::vector<const char*>& missing = show->assets->MissingFiles();
  Require((texture != nullptr) != (missing.size() == 1), "a picture loads or is listed missing");
  Require(texture || std::strcmp(missing[0], name) == 0, "the missing picture is listed by its show name");

  // The same bytes decoded in memory must agree with what the loader made of the file.
  img::Image image;
  std::string error;
  const bool decoded = img::DecodeImage(file, fileSize, image, error);
  CheckDecoded(decoded, image, error);
  gpu::Caps caps;
  show->device->GetDeviceCaps(&caps);
  const bool fits = decoded && static_cast<uint32_t>(image.width) <= caps.MaxTextureWidth &&
                    static_cast<uint32_t>(image.height) <= caps.MaxTextureHeight;
  Require((texture != nullptr) == fits, "a picture loads exactly when it decodes and the device takes its size");
  if (texture) {
    Require(texture->Width() == static_cast<uint32_t>(image.width) &&
                texture->Height() == static_cast<uint32_t>(image.height),
            "the texture has the picture's size");
  }
  return 0;
}

int FuzzXMesh(const uint8_t* data, size_t size) {
  meshx::MeshData mesh;
  std::string error;
  const bool parsed = meshx::ParseX(reinterpret_cast<const char*>(data), size, mesh, error);
  if (parsed) {
    Require(mesh.subsets.size() == mesh.materials.size(), "one subset per material");
    Require(mesh.materials.size() <= meshx::kMaxMaterials, "at most kMaxMaterials materials");
    Require(mesh.indices.size() % 3 == 0, "the indices form whole triangles");
    for (uint32_t index : mesh.indices) Require(index < mesh.vertices.size(), "every index names a vertex");
    size_t next = 0;
    for (const meshx::Subset& s : mesh.subsets) {
      Require(s.firstIndex == next, "subsets follow each other in material order");
      next += s.indexCount;
    }
    Require(next == mesh.indices.size(), "the subsets cover every index");
  } else {
    Require(!error.empty(), "a refused mesh has a reason");
    Require(mesh.vertices.empty() && mesh.indices.empty() && mesh.materials.empty(), "a refused mesh is empty");
  }

  // The show's loader over the same bytes as "tube.x": material textures are looked up by the names
  // the file gives, inside the data directory only.
  constexpr int kSlot = 1;
  ShowRun show;
  show->scratch.Write("tube.x", data, size);
  show->assets->LoadMesh(kSlot, "tube.x");
  const MeshSlot& slot = *show->assets->Mesh(kSlot);
  Require((slot.mesh != nullptr) != (show->assets->MissingFiles().size() == 1), "a mesh loads or is listed missing");
  if (slot.mesh) {
    Require(parsed, "only a readable file makes a mesh");
    Require(slot.subsetCount == mesh.materials.size() && slot.subsetTextures.size() == slot.subsetCount,
            "the mesh has one subset per material");
  } else if (parsed && !mesh.indices.empty() && mesh.vertices.size() < 100000) {
    Require(false, "a readable mesh with triangles loads");
  }
  for (uint32_t i = 0; i < slot.subsetCount + 1; ++i) show->toolkit->DrawMeshSubset(kSlot, i);
  return 0;
}

int FuzzMp3(const uint8_t* data, size_t size) {
  audio::Pcm pcm;
  std::string error;
  const bool ok = audio::DecodeMp3(data, size, &pcm, &error);
  if (!ok) {
    Require(!error.empty(), "a refused soundtrack has a reason");
    Require(pcm.samples.empty(), "a refused soundtrack has no samples");
    return 0;
  }
  static constexpr int kRates[] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
  Require(std::find(std::begin(kRates), std::end(kRates), pcm.sampleRate) != std::end(kRates),
          "a decoded soundtrack has one of the MPEG sample rates");
  Require(!pcm.samples.empty() && pcm.samples.size() % 2 == 0, "a decoded soundtrack is whole stereo frames");
  return 0;
}

}  // namespace fuzz
