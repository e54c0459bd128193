// Reading ahead of the loading sequence: the tables, the missing files and the problems said are the
// same with the read-ahead as without it, and a loading sequence that leaves the worker's order reads
// its files itself without waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/file_prefetch.h"
#include "assets/show_files.h"
#include "support/data_dirs.h"
#include "support/spy_device.h"

namespace fs = std::filesystem;

namespace {

// What a store holds after loading, texels included (a sum over level 0 of each texture).
struct Snapshot {
  std::vector<std::string> textures;  // per slot: "" or "WxH/levels/sum"
  std::vector<std::string> meshes;    // per slot: "" or subset count and which subsets have textures
  std::vector<std::string> missing;
  std::string problems;  // what the store says on stderr
};

std::string Describe(gpu::Texture* t) {
  if (t == nullptr) return "";
  gpu::LockedRect r;
  uint64_t sum = 0;
  if (t->LockRect(0, &r) >= 0) {
    const auto* bytes = static_cast<const uint8_t*>(r.pBits);
    for (uint32_t y = 0; y < t->Height(); ++y)
      for (uint32_t x = 0; x < t->Width() * 4; ++x) sum = sum * 31 + bytes[y * static_cast<uint32_t>(r.Pitch) + x];
    t->UnlockRect(0);
  }
  return std::to_string(t->Width()) + "x" + std::to_string(t->Height()) + "/" + std::to_string(t->Levels()) + "/" +
         std::to_string(static_cast<int>(t->GetFormat())) + "/" +
         std::to_string(sum);
}

// The files of the loading plan of one kind, in plan order.
std::vector<const char*> PlannedFiles(show_files::LoadKind kind) {
  std::vector<const char*> files;
  for (const show_files::LoadStep& step : show_files::kLoadingPlan)
    if (step.kind == kind) files.push_back(step.file);
  return files;
}

// Loads the show's pictures and meshes from `dir` as the loading plan orders them, with or without a
// read-ahead (whose tally goes to `tally`).
Snapshot LoadAll(const std::string& dir, bool prefetch, FilePrefetch::Tally* tally = nullptr) {
  using namespace show_files;
  testsupport::SpiedNullDevice device;
  AssetStore store(device.spy, dir);
  std::shared_ptr<FilePrefetch> ahead = prefetch ? std::make_shared<FilePrefetch>(dir) : nullptr;
  store.UsePrefetch(ahead);
  for (const LoadStep& step : kLoadingPlan) {
    if (step.kind == LoadKind::kPicture) store.LoadTexture(step.slot, step.file);
    if (step.kind == LoadKind::kMesh) store.LoadMesh(step.slot, step.file);
  }
  if (tally != nullptr && ahead) *tally = ahead->Settle();

  Snapshot s;
  for (int i = 0; i < kTextureSlots; ++i) s.textures.push_back(Describe(store.Texture(i)));
  for (int i = 0; i < kMeshSlots; ++i) {
    const MeshSlot* m = store.Mesh(i);
    std::string d;
    if (m->mesh) {
      d = std::to_string(m->subsetCount) + ":";
      for (const auto& t : m->subsetTextures) d += t ? Describe(t.get()) + "," : "-,";
    }
    s.meshes.push_back(d);
  }
  for (const char* name : store.MissingFiles()) s.missing.push_back(name);
  testing::internal::CaptureStderr();
  store.ReportLoadProblems(true);
  s.problems = testing::internal::GetCapturedStderr();
  return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.textures, b.textures);
  EXPECT_EQ(a.meshes, b.meshes);
  EXPECT_EQ(a.missing, b.missing);
  EXPECT_EQ(a.problems, b.problems);
}

}  // namespace

TEST(FilePrefetch, LoadsTheSameShowAsReadingEachFileInTurn) {
  SKIP_WITHOUT_PACK();
  FilePrefetch::Tally tally;
  const Snapshot ahead = LoadAll(testdirs::PackDir(), true, &tally);
  const Snapshot inTurn = LoadAll(testdirs::PackDir(), false);
  ExpectSame(ahead, inTurn);
  EXPECT_TRUE(ahead.missing.empty());
  // Every picture and mesh came from the worker (the pack's meshes name pictures of their own too).
  using show_files::CountSteps, show_files::LoadKind;
  EXPECT_GT(tally.taken, CountSteps(LoadKind::kPicture) + CountSteps(LoadKind::kMesh));
  EXPECT_EQ(tally.missed, 0);
}

TEST(FilePrefetch, BadAndMissingFilesGiveTheSameTablesAndProblems) {
  SKIP_WITHOUT_PACK();
  // The pack, linked file by file, with a picture missing, a picture and a mesh cut short, a mesh that
  // is a directory, and a picture a mesh names removed.
  testdirs::TempDir dir;
  const fs::path pack = testdirs::PackDir();
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(pack)) {
    const fs::path to = fs::path(dir.Path()) / fs::relative(e.path(), pack);
    if (e.is_directory()) fs::create_directories(to);
    else fs::create_symlink(e.path(), to);
  }
  auto cut = [&](const std::string& name) {
    const fs::path p = fs::path(dir.Path()) / name;
    std::ifstream in(fs::read_symlink(p), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(p);
    std::ofstream(p, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  };
  fs::remove(fs::path(dir.Path()) / "Data/EFFETS/scan.png");
  cut("Data/GFX2D/titre.jpg");
  cut("tube.x");
  fs::remove(fs::path(dir.Path()) / "cubes.x");
  fs::create_directory(fs::path(dir.Path()) / "cubes.x");

  const Snapshot ahead = LoadAll(dir.Path(), true);
  const Snapshot inTurn = LoadAll(dir.Path(), false);
  ExpectSame(ahead, inTurn);
  EXPECT_GE(ahead.missing.size(), 4u);
}

TEST(FilePrefetch, NoDataAtAllIsReportedAlike) {
  ExpectSame(LoadAll(testdirs::NoDataDir(), true), LoadAll(testdirs::NoDataDir(), false));
}

TEST(FilePrefetch, AnAskOutOfOrderIsRefusedWithoutWaitingAndTheRestGoesOn) {
  SKIP_WITHOUT_PACK();
  const std::vector<const char*> pictures = PlannedFiles(show_files::LoadKind::kPicture);
  const std::vector<const char*> meshes = PlannedFiles(show_files::LoadKind::kMesh);
  std::string loading, last;
  ASSERT_TRUE(ResolveShowFile(testdirs::PackDir(), pictures.front(), &loading));
  ASSERT_TRUE(ResolveShowFile(testdirs::PackDir(), pictures.back(), &last));

  FilePrefetch ahead(testdirs::PackDir());
  DecodedPicture picture;
  ParsedMesh mesh;
  // The last picture is far behind the worker's first few results: no wait for it.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ahead.TakePicture(last, &picture));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  // A picture asked for as a mesh is not handed out.
  EXPECT_FALSE(ahead.TakeMesh(loading, &mesh));
  // The first result is still there.
  EXPECT_TRUE(ahead.TakePicture(loading, &picture));
  EXPECT_FALSE(picture.chain.empty());
  // Skipping the pictures of the first mesh drops them (the pack's first mesh names three, so the
  // second mesh is within the worker's results).
  std::string first, second;
  ASSERT_TRUE(ResolveShowFile(testdirs::PackDir(), meshes[0], &first));
  ASSERT_TRUE(ResolveShowFile(testdirs::PackDir(), meshes[1], &second));
  EXPECT_TRUE(ahead.TakeMesh(first, &mesh));
  ASSERT_FALSE(mesh.materialTextures.empty());
  int firstPictures = 0;
  for (const std::string& name : mesh.materialTextures) firstPictures += name.empty() ? 0 : 1;
  EXPECT_TRUE(ahead.TakeMesh(second, &mesh));
  EXPECT_TRUE(mesh.ok);
  const FilePrefetch::Tally tally = ahead.Settle();
  EXPECT_EQ(tally.taken, 3);
  EXPECT_EQ(tally.missed, 2);  // the last picture, and the loading picture asked for as a mesh
  EXPECT_EQ(tally.dropped, firstPictures);
  // Going away with the worker held up on its full results does not hang.
}
