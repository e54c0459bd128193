// The start-up loading sequence and its loading frames.
//
// Everything the show reads is loaded here, once, in one fixed order, with seven loading frames in
// between; the soundtrack starts as the very last step so the show clock reads 0 when loading is over.
// The file names are constant strings: the missing-file list keeps pointers to them.
#include <iterator>

#include "app/demo_app.h"
#include "assets/show_files.h"
#include "platform/math/crt_random.h"

namespace {

// A random value 0..1000 from the shared sequence, as a fraction 0..1.
float RandomThousandth() { return static_cast<float>(m3d::Rand() % 1001) * 0.001f; }

}  // namespace

void DemoApp::LoadShow() {
  using namespace show_files;
  ClearFrame(0);
  assets.LoadTexture(kLoadingPicture.name, kLoadingPicture.slot);
  DrawLoadingScreen();

  for (size_t i = 0; i < std::size(kMeshFiles); i += 2) {
    assets.LoadMesh(kMeshFiles[i].slot, kMeshFiles[i].name);
    assets.LoadMesh(kMeshFiles[i + 1].slot, kMeshFiles[i + 1].name);
    DrawLoadingScreen();
  }

  for (const SlotFile& t : kTextureFiles) assets.LoadTexture(t.name, t.slot);

  cameraPath.LoadCameraPaths(assets, kCameraFile);
  DrawLoadingScreen();  // the seventh and last loading frame

  for (int i = 0; i < kTextSlots; ++i) assets.SetText(i, "");
  for (size_t i = 0; i < std::size(kGreetings); ++i) assets.SetText(static_cast<int>(i), kGreetings[i]);
  for (const TextEntry& line : kClosingLines) assets.SetText(line.index, line.text);

  SpawnLoadingParticles();
  StartSoundtrack(kSoundtrackFile);
}

void DemoApp::DrawLoadingScreen() {
  UseNoFiltering();
  SetProjection(60);
  device.SetRenderState(gpu::RS_LIGHTING, 1);
  device.BeginScene();
  ClearFrame(0);
  UseOpaque();
  SetMaterialColor(1, 1, 1);
  // 125 units on a side, 108 units in front of the (identity) view: it just fills the frame.
  DrawQuad(slots::kLoading, 0, 0, 108, 0, 0, 0, 1, 0.25f, 1, 1, 1);
  SetDepthTest(true);
  for (int i = 0; i < 2; ++i) {
    // Drawn in the order r1, r2, r3; x takes r3, y r2, z r1.
    const float r1 = RandomThousandth();
    const float r2 = RandomThousandth();
    const float r3 = RandomThousandth();
    Draw3DText(r3 * 3 + 2, r2 * 3 + 2, (r1 + 1) * 5, 0, 0, 0, "Z");
  }
  device.EndScene();
  device.Present();
  ++loadingFramesPresented;
  UseLinearFiltering();
}

void DemoApp::SpawnLoadingParticles() {
  // Particles 0..19999 over the square -1000..1000 in x and z at height 1000, floor 0, size 1.5,
  // falling 0.02 per step.
  SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
}

void DemoApp::StartSoundtrack(const char* path) {
  // Read the whole file into one block; the music plays from memory.
  std::vector<uint8_t> soundtrack = assets.ReadSoundtrack(path);
  soundtrackFound = !soundtrack.empty();
  if (clock.PlaysSoundtrack() && !soundtrackFound)
    assets.ReportLoadProblem(std::string("soundtrack ") + path + " not found; the show runs silent");
  clock.Start(std::move(soundtrack));
}

void DemoApp::StopSoundtrack() { clock.Stop(); }
