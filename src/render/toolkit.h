// The drawing toolkit: the few operations every scene is drawn with. It holds the device, reads the
// asset store's slots, and owns what drawing shares from frame to frame: the square and the screen quad,
// the font, the triangle batch, the material last set and the free camera.
//
// Conventions are those of render/conventions.h. Each operation sets exactly the states listed with it
// and leaves every other state as the previous drawing left it: there is no state stack and no reset.
// The scenes rely on that, so nothing here "tidies up" (for instance UseOpaque leaves the blend factors
// alone).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/device.h"
#include "platform/math/math3d.h"
#include "render/show_screen.h"
#include "render/triangle_batch.h"

class AssetStore;
class CameraPath;
class TextFont;

class Toolkit {
 public:
  Toolkit(gpu::Device& device, const AssetStore& assets);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // --- device objects (render/device_objects.cpp) ---
  // Places the show's screen in the device's frame (render/show_screen.h) and sets the viewport to
  // it, then makes the triangle batch's buffer, the font, the square and the screen quad, in that
  // order. False when a vertex buffer could not be made (nothing could be drawn); a font that cannot be
  // opened only leaves the text out.
  bool CreateDeviceObjects();
  // Drops them while the device is still alive.
  void ReleaseDeviceObjects();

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
  // In show pixels (800x600), placed on the show's screen in the frame.
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void SetTextureTransform(float offsetU, float offsetV, float scale);
  // The states the presets above do not cover, one operation each.
  void DisableFog();
  void DisableTextureTransform();
  void SetShading(uint32_t shadeMode);
  void SetLighting(bool on);
  void SetAmbientLight(uint32_t colour);
  void UseBlend(uint32_t source, uint32_t destination);
  void SetDepthTestWithoutWrites();
  void SetAlphaTest(bool on);

  // --- quads and overlays (render/quads.cpp) ---
  void DrawQuad(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scale, float r,
                float g, float b);
  void DrawQuadXY(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scaleY,
                  float scaleX, float r, float g, float b);
  void ClearFrame(float fade);
  // The screen operations take show pixels and draw on the show's screen in the frame.
  void DrawScreenQuad(int alpha, int r, int g, int b);
  void DrawScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b);
  void InvertScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b);

  // --- 3D text (render/text.cpp) ---
  void Draw3DText(float x, float y, float z, float rx, float ry, float rz, const char* text);

  // --- meshes of the asset store (render/meshes.cpp) ---
  void DrawMeshSubset(int meshSlot, uint32_t subset);
  void DrawMesh(int meshSlot);
  uint32_t SubsetCount(int meshSlot) const;

  // --- triangle batch (render/triangle_batch.cpp) ---
  void AddBatchTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
  void AddBatchQuad(const float p1[3], const float p2[3], const float p3[3], const float p4[3], const float uv1[2],
                    const float uv2[2], const float uv3[2], const float uv4[2]);
  void DrawBatch(int slot);
  void DrawBatchUntextured();

  // --- camera poses (render/camera_poses.cpp) ---
  // Sets the view from the path at a path time and returns where the camera stands.
  [[nodiscard]] m3d::Vec3 PlayCameraPath(const CameraPath& path, float pathTime);
  // Sets the view of a camera at (x, y, z) turned by the angles in degrees; returns that view.
  m3d::Mat4 SetCameraPose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);
  void SetWorldInversePose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);
  void SetFreeCamera(float x, float y, float z, float ax, float ay, float az);
  // Sets the view from the free camera and returns where it stands.
  [[nodiscard]] m3d::Vec3 ApplyFreeCamera();

  // --- what drawing leaves from one frame to the next, as a value (render/device_objects.cpp) ---
  // The material last set, the free camera and the batch's count; the device keeps the rest. Saving
  // fails (false) while the batch is being filled.
  struct Checkpoint {
    gpu::Material material;
    m3d::Vec3 freeCameraPosition, freeCameraAngles;
    int batchVertexCount = 0;
  };
  bool SaveCheckpoint(Checkpoint* out) const;
  void RestoreCheckpoint(const Checkpoint& checkpoint);

  // --- what tests and start-up look at ---
  gpu::Device& Device() { return device_; }
  gpu::VertexBuffer* QuadBuffer() const { return quadVertexBuffer_.get(); }
  gpu::VertexBuffer* ScreenQuadBuffer() const { return screenQuadBuffer_.get(); }
  TriangleBatch& Batch() { return batch_; }
  TextFont* Font() { return font_.get(); }
  const render::ShowScreen& Screen() const { return screen_; }

 private:
  void DrawScreenStrip(uint32_t source, uint32_t destination);

  gpu::Device& device_;
  const AssetStore& assets_;
  std::unique_ptr<gpu::VertexBuffer> quadVertexBuffer_;
  std::unique_ptr<gpu::VertexBuffer> screenQuadBuffer_;
  std::unique_ptr<TextFont> font_;
  TriangleBatch batch_;
  // The material last set by SetMaterialColor (the device's initial one until then): DrawQuad puts it
  // back after drawing with its own.
  gpu::Material material_;
  render::ShowScreen screen_;  // where the show's 800x600 lies in the device's frame
  m3d::Vec3 freeCameraPosition_;
  m3d::Vec3 freeCameraAngles_;
};
