// The start-up loading sequence and its loading frames.
//
// Everything the show reads is loaded here, once, in one fixed order: the loading plan of
// assets/show_files.h, with its seven loading frames in between; then the rain is placed, and the
// soundtrack starts as the very last step so the show clock reads its start when loading is over. The
// steps are numbered 1 to 14 in the comments here and in the plan. This is the one job that spans the
// layers: it fills the asset store and the camera path, draws through the toolkit and starts the show's
// rain.
#include <iterator>

#include "app/demo_app.h"
#include "assets/show_files.h"
#include "platform/math/crt_random.h"
#include "show/timeline.h"

namespace {

// A random value 0..1000 from the shared sequence, as a fraction 0..1.
float RandomThousandth() { return static_cast<float>(m3d::Rand() % 1001) * 0.001f; }

}  // namespace

void DemoApp::LoadShow() {
  using namespace show_files;
  toolkit_.ClearFrame(0);  // 1

  // 2 to 11: the loading plan, row by row.
  for (const LoadStep& step : kLoadingPlan) {
    switch (step.kind) {
      case LoadKind::kPicture: assets_.LoadTexture(step.slot, step.file); break;
      case LoadKind::kMesh: assets_.LoadMesh(step.slot, step.file); break;
      case LoadKind::kCameraKeys: cameraPath_.LoadCameraPaths(assets_, step.file); break;
      case LoadKind::kLoadingFrame: DrawLoadingScreen(); break;
    }
  }

  // 12: the text table.
  for (int i = 0; i < kTextSlots; ++i) assets_.SetText(i, "");
  for (size_t i = 0; i < std::size(kGreetings); ++i) assets_.SetText(static_cast<int>(i), kGreetings[i]);
  for (const TextEntry& line : kClosingLines) assets_.SetText(line.index, line.text);

  // Every file is read: the read-ahead and its worker go.
  assets_.UsePrefetch(nullptr);
  env_.prefetch.reset();

  show_.SpawnLoadingParticles();     // 13
  StartSoundtrack(kSoundtrackFile);  // 14
}

void DemoApp::DrawLoadingScreen() {
  Toolkit& tk = toolkit_;
  tk.UseNoFiltering();
  tk.SetProjection(60);
  tk.SetLighting(true);
  device_.BeginScene();
  tk.ClearFrame(0);
  tk.UseOpaque();
  tk.SetMaterialColor(1, 1, 1);
  // 125 units on a side, 108 units in front of the (identity) view: it just fills the frame.
  tk.DrawQuad({.slot = slots::kLoading, .x = 0, .y = 0, .z = 108, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 0.25f,
               .r = 1, .g = 1, .b = 1});
  tk.SetDepthTest(true);
  for (int i = 0; i < 2; ++i) {
    // Drawn in the order r1, r2, r3; x takes r3, y r2, z r1.
    const float r1 = RandomThousandth();
    const float r2 = RandomThousandth();
    const float r3 = RandomThousandth();
    tk.Draw3DText({.x = r3 * 3 + 2, .y = r2 * 3 + 2, .z = (r1 + 1) * 5, .rx = 0, .ry = 0, .rz = 0, .text = "Z"});
  }
  device_.EndScene();
  device_.Present();
  ++loadingFramesPresented_;
  tk.UseLinearFiltering();
}

void DemoApp::StartSoundtrack(const char* path) {
  // Read the whole file into one block; the music plays from memory.
  std::string problem;
  std::vector<uint8_t> soundtrack = assets_.ReadSoundtrack(path, &problem);
  soundtrackFound_ = !soundtrack.empty();
  if (clock_.PlaysSoundtrack() && !soundtrackFound_)
    assets_.ReportLoadProblem(std::string("soundtrack ") + path + ": " + problem + "; the show runs silent");
  clock_.NameSoundtrack(path);
  clock_.Start(std::move(soundtrack));
  // Past the music's end the clock runs on (real time, as the sound device keeps asking for silence).
  const int32_t lengthMs = clock_.SoundtrackLengthMs();
  if (lengthMs >= 0 && lengthMs < timeline::kShowEndMs)
    assets_.ReportLoadProblem(std::string("soundtrack ") + path + " is " + std::to_string(lengthMs) +
                              " ms long, shorter than the show (" + std::to_string(timeline::kShowEndMs) +
                              " ms); the clock runs on past its end, in silence");
}

void DemoApp::StopSoundtrack() { clock_.Stop(); }
