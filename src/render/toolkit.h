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
#include <type_traits>

#include "platform/gpu/device.h"
#include "platform/math/math3d.h"
#include "render/show_screen.h"
#include "render/triangle_batch.h"

class AssetStore;
class CameraPath;
class TextFont;

// The values of the operations that take more than a handful, one record per kind of call, fields in
// the order the operation has always listed them. Scenes fill them with designated initialisers, so a
// call reads as what each number is: tk.DrawQuad({.slot = s, .x = 0, ..., .b = 1}). The records have no
// default member values: the build treats a field left out as an error (-Werror=missing-field-initializers
// in the top-level CMakeLists.txt), as a value left at zero by mistake would draw wrong without a word.
namespace render {

// A placement: turned by rz, rx, ry (radians, in that order), then moved to (x, y, z).
struct Placement {
  float x, y, z;
  float rx, ry, rz;
};

// A placement with a scaling first.
struct ScaledPlacement {
  float x, y, z;
  float rx, ry, rz;
  float sx, sy, sz;
};

// A camera standing at (x, y, z), turned by angles in degrees.
struct CameraPose {
  float x, y, z;
  float rxDeg, ryDeg, rzDeg;
};

// The free camera: position and angles in radians.
struct FreeCameraPose {
  float x, y, z;
  float ax, ay, az;
};

// A point light: its index, position, range, colour and linear attenuation.
struct PointLight {
  uint32_t index;
  float x, y, z;
  float range;
  float r, g, b;
  float attenuation;
};

// A picture of texture slot `slot` on the square, placed in radians, scaled by `scale`, dimmed by alpha
// and tinted by (r, g, b).
struct Quad {
  int slot;
  float x, y, z;
  float rx, ry, rz;
  float alpha;
  float scale;
  float r, g, b;
};

// As Quad with a height and a width scale; the height comes first, as it always has.
struct QuadXY {
  int slot;
  float x, y, z;
  float rx, ry, rz;
  float alpha;
  float scaleY, scaleX;
  float r, g, b;
};

// A rectangle in show pixels with its colour, 0..255 per channel, alpha first.
struct ScreenRect {
  int x, y, width, height;
  int alpha, r, g, b;
};

// A line of 3D text centred on (x, y, z), turned in radians.
struct Text3D {
  float x, y, z;
  float rx, ry, rz;
  const char* text;
};

// Plain values, copied freely; the operations take them by const reference.
static_assert(std::is_trivially_copyable_v<Placement> && std::is_trivially_copyable_v<ScaledPlacement> &&
              std::is_trivially_copyable_v<CameraPose> && std::is_trivially_copyable_v<FreeCameraPose> &&
              std::is_trivially_copyable_v<PointLight> && std::is_trivially_copyable_v<Quad> &&
              std::is_trivially_copyable_v<QuadXY> && std::is_trivially_copyable_v<ScreenRect> &&
              std::is_trivially_copyable_v<Text3D> && std::is_trivially_copyable_v<BatchTriangle> &&
              std::is_trivially_copyable_v<BatchQuad>);

}  // namespace render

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
  void SetViewMatrix(const render::Placement& p);
  void SetWorldMatrix(const render::Placement& p);
  void SetWorldMatrixScaled(const render::ScaledPlacement& p);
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
  void SetLight(const render::PointLight& light);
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
  void DrawQuad(const render::Quad& quad);
  void DrawQuadXY(const render::QuadXY& quad);
  void ClearFrame(float fade);
  // The screen operations take show pixels and draw on the show's screen in the frame.
  void DrawScreenQuad(int alpha, int r, int g, int b);
  void DrawScreenRect(const render::ScreenRect& rect);
  void InvertScreenRect(const render::ScreenRect& rect);

  // --- 3D text (render/text.cpp) ---
  void Draw3DText(const render::Text3D& text);

  // --- meshes of the asset store (render/meshes.cpp) ---
  void DrawMeshSubset(int meshSlot, uint32_t subset);
  void DrawMesh(int meshSlot);
  uint32_t SubsetCount(int meshSlot) const;

  // --- triangle batch (render/triangle_batch.cpp) ---
  void AddBatchTriangle(const render::BatchTriangle& triangle);
  void AddBatchQuad(const render::BatchQuad& quad);
  void DrawBatch(int slot);
  void DrawBatchUntextured();

  // --- camera poses (render/camera_poses.cpp) ---
  // Sets the view from the path at a path time and returns where the camera stands.
  [[nodiscard]] m3d::Vec3 PlayCameraPath(const CameraPath& path, float pathTime);
  // Sets the view of a camera at (x, y, z) turned by the angles in degrees; returns that view.
  m3d::Mat4 SetCameraPose(const render::CameraPose& pose);
  void SetWorldInversePose(const render::CameraPose& pose);
  void SetFreeCamera(const render::FreeCameraPose& pose);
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
