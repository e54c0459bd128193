// The show's one application object. Its operations are grouped one source file per topic:
//   app/startup.cpp          InitDevice, InitShow, RenderFrame, Shutdown
//   app/device_objects.cpp   CreateDeviceObjects
//   app/error_log.cpp        RecordMissingFile, LogError
//   assets/tables.cpp        LoadTexture, LoadMesh, DrawMeshSubset, DrawMesh
//   assets/loading.cpp       LoadShow, DrawLoadingScreen
//   assets/soundtrack.cpp    StartSoundtrack, GetShowTime, StopSoundtrack
//   assets/camera.cpp        camera keys, path playback, poses, free camera
//   render/transforms.cpp    SetViewMatrix, SetWorldMatrix, SetWorldMatrixScaled, SetProjection
//   render/presets.cpp       blend/depth/cull/filter presets, material, light, fog, viewport, texture transform
//   render/quads.cpp         DrawQuad, DrawQuadXY, ClearFrame, DrawScreenQuad, DrawScreenRect, InvertScreenRect
//   render/text.cpp          Draw3DText (the font itself is render/text_font.h)
//   show/timeline.cpp        RenderShow
//   show/sceneN.cpp          DrawSceneN (scene 1: DrawFlakeFlight; scene 2: DrawRingTrail)
//   show/car_explosion.cpp   DrawCarExplosion
//   show/rain_batch.cpp      triangle batch and rain particles
//   show/flag.cpp            DrawFlag
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/camera.h"
#include "assets/show_clock.h"
#include "platform/gpu/device.h"
#include "platform/math/math3d.h"

class TextFont;

// What the show needs from the machine it runs on; filled by main() or by a test.
struct ShowEnvironment {
  std::string dataDir = ".";     // where the show's relative file names are looked up
  // Every directory looked at for the data, for the summary line when none of the files is found.
  std::vector<std::string> dataDirsSearched;
  int32_t startMs = 0;           // the show (music and clock) starts here
  int32_t audioOffsetMs = 0;     // extra output latency of the user's sound system
};

constexpr int kRandomPoints = 10000;
constexpr int32_t kShowEndMs = 203070;

struct RandomPoint {
  float x = 0, y = 0, z = 0;
};

// Quad vertex: position, diffuse ARGB, one texture coordinate pair (layout 0x142, 24 bytes).
struct QuadVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

// Pre-transformed screen vertex: pixels, depth, reciprocal w, diffuse ARGB (layout 0x44, 20 bytes).
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
static_assert(sizeof(ScreenVertex) == 20);

struct DebrisBody {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float dragX = 0, gravity = 0, dragZ = 0;
  float prevY = 0;
};

struct Particle {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float size = 0;
  float centreX = 0, topY = 0, centreZ = 0;
  float extentX = 0, extentZ = 0;
  float floorY = 0;
  float fallSpeed = 0;
};

constexpr int kBatchVertices = 800000;
constexpr int kParticles = 600000;
constexpr int kFlagMaxSide = 200;

class DemoApp {
 public:
  DemoApp(gpu::Device& device, ShowClock& clock, ShowEnvironment env);
  ~DemoApp();
  DemoApp(const DemoApp&) = delete;
  DemoApp& operator=(const DemoApp&) = delete;

  // --- start-up and frame (app/startup.cpp) ---
  // The device itself is created by the platform layer; this sets the three states the show assumes.
  int32_t InitDevice();
  int32_t InitShow();
  void RenderFrame();
  void Shutdown();
  bool QuitRequested() const { return quitRequested; }
  void PostQuit() { quitRequested = true; }

  // --- device objects (app/device_objects.cpp) ---
  void CreateDeviceObjects();

  // --- meshes (render/meshes.cpp) ---
  void DrawMeshSubset(int meshSlot, uint32_t subset);
  void DrawMesh(int meshSlot);

  // --- loading (app/loading.cpp) ---
  void LoadShow();
  void DrawLoadingScreen();
  // Hook for the rain: the loading sequence places the particles through this.
  void SpawnLoadingParticles();
  // Reads the soundtrack file and starts the show clock with it; stops it.
  void StartSoundtrack(const char* path);
  void StopSoundtrack();

  // --- camera poses (render/camera_poses.cpp) ---
  void PlayCameraPath(float pathTime);
  void SetCameraPose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);
  void SetWorldInversePose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);
  void SetFreeCamera(float x, float y, float z, float ax, float ay, float az);
  void ApplyFreeCamera();

  // --- transforms (render/transforms.cpp) ---
  void SetViewMatrix(float x, float y, float z, float rx, float ry, float rz);
  void SetWorldMatrix(float x, float y, float z, float rx, float ry, float rz);
  void SetWorldMatrixScaled(float x, float y, float z, float rx, float ry, float rz, float sx, float sy, float sz);
  void SetProjection(float fovDegrees);

  // --- presets (render/presets.cpp) ---
  void UseAdditiveBlend();
  void UseOpaque();
  void UseAlphaBlend();
  void SetDepthTest(bool on);
  void SetWireframe(bool on);
  void SetDoubleSided(bool on);
  void UseLinearFiltering();
  void UseNoFiltering();
  void SetMaterialColor(float r, float g, float b);
  void SetLight(uint32_t index, float x, float y, float z, float range, float r, float g, float b, float attenuation);
  void SetFog(uint32_t colour, float start, float end);
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void SetTextureTransform(float offsetU, float offsetV, float scale);

  // --- quads and overlays (render/quads.cpp) ---
  void DrawQuad(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scale, float r,
                float g, float b);
  void DrawQuadXY(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scaleY,
                  float scaleX, float r, float g, float b);
  void ClearFrame(float fade);
  void DrawScreenQuad(int alpha, int r, int g, int b);
  void DrawScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b);
  void InvertScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b);

  // --- 3D text (render/text.cpp) ---
  void Draw3DText(float x, float y, float z, float rx, float ry, float rz, const char* text);

  // --- show (show/) ---
  void RenderShow();
  void DrawScene1(int32_t start);
  void DrawFlakeFlight(uint32_t count, float speed, float gain, float size);
  void DrawScene2(int32_t start);
  void DrawRingTrail(float p);
  void DrawScene3(int32_t start);
  void DrawScene4(int32_t start);
  void DrawScene5(int32_t start);
  void DrawScene6(int32_t start);
  void DrawScene7(int32_t start);
  void DrawScene8(int32_t start);
  void DrawScene9(int32_t start);
  void DrawScene10(int32_t start);
  void DrawCarExplosion(float s, float x, float y, float z);

  // --- triangle batch and rain (show/rain_batch.cpp) ---
  void AddBatchTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
  void AddBatchQuad(const float p1[3], const float p2[3], const float p3[3], const float p4[3], const float uv1[2],
                    const float uv2[2], const float uv3[2], const float uv4[2]);
  void DrawBatch(int slot);
  void DrawBatchUntextured();
  void SpawnParticles(int first, int count, float centreX, float topY, float centreZ, float extentX, float extentZ,
                      float floorY, float size, float fallSpeed);
  void UpdateParticles(int first, int count, float step);

  // --- flag (show/flag.cpp) ---
  void DrawFlag(int slot, int rows, int columns, float phase);

  // ---------------------------------------------------------------------------------------------
  // Data. Public so that tests can inspect it; the show itself reaches it only through operations.
  gpu::Device& device;
  ShowClock& clock;
  ShowEnvironment env;
  AssetStore assets;
  CameraPath cameraPath;
  bool quitRequested = false;
  bool soundtrackFound = false;  // whether the soundtrack file was read

  int32_t showTimeMs = 0;
  std::array<int32_t, 10> tuning{};
  std::vector<RandomPoint> randomPoints;  // kRandomPoints entries after CreateDeviceObjects

  std::unique_ptr<gpu::VertexBuffer> batchVertexBuffer;
  std::unique_ptr<gpu::VertexBuffer> quadVertexBuffer;
  std::unique_ptr<gpu::VertexBuffer> screenQuadBuffer;
  std::unique_ptr<TextFont> font;

  int loadingFramesPresented = 0;

  // Camera.
  m3d::Vec3 cameraPosition;
  m3d::Vec3 freeCameraPosition;
  m3d::Vec3 freeCameraAngles;

  // Scene 2 ring trail histories: phase x, y, z (degrees), centre x, y, z.
  std::array<std::array<float, 300>, 6> ringHistory{};

  // Car explosion bodies.
  std::array<DebrisBody, 40> debrisBodies{};
  std::array<DebrisBody, 60> flameBodies{};

  // Triangle batch and rain.
  int batchVertexCount = 0;
  // Write address of batchVertexBuffer while it is locked for appending (the first append of a batch
  // locks it, the draw unlocks it); null while unlocked.
  uint8_t* batchWrite = nullptr;
  std::vector<Particle> particles;  // kParticles entries, zero at start

  // Flag grid scratch (rebuilt on every call).
  std::vector<float> flagX, flagY, flagZ;
};
