// The device objects the toolkit shares for the whole run: the triangle batch's buffer, the font, the
// square and the screen quad.
#include <cstring>

#include "render/text_font.h"
#include "render/toolkit.h"
#include "render/vertex_layouts.h"

namespace {

// The square of side 500 in the plane z = 0, two triangles wound clockwise seen from -z; texture row 0
// at y = +250 and column 0 at x = -250, so the picture is upright for the default eye.
constexpr QuadVertex kQuadVertices[6] = {
    {250, 250, 0, 0xFFFFFFFFu, 1, 0},   {-250, -250, 0, 0xFFFFFFFFu, 0, 1}, {-250, 250, 0, 0xFFFFFFFFu, 0, 0},
    {250, 250, 0, 0xFFFFFFFFu, 1, 0},   {250, -250, 0, 0xFFFFFFFFu, 1, 1},  {-250, -250, 0, 0xFFFFFFFFu, 0, 1},
};

// The whole show screen, corners bottom-left, top-left, bottom-right, top-right, in frame pixels.
// Colours are written by whichever operation draws the quad first.
void FullScreenCorners(const render::ShowScreen& screen, ScreenVertex (&corners)[4]) {
  const float left = screen.FrameX(0), top = screen.FrameY(0);
  const float right = screen.FrameX(render::kShowWidth), bottom = screen.FrameY(render::kShowHeight);
  corners[0] = {left, bottom, 0, 1, 0};
  corners[1] = {left, top, 0, 1, 0};
  corners[2] = {right, bottom, 0, 1, 0};
  corners[3] = {right, top, 0, 1, 0};
}

template <size_t N, typename T>
void Fill(gpu::VertexBuffer* buffer, const T (&vertices)[N]) {
  if (!buffer || buffer->Size() < sizeof vertices) return;
  uint8_t* data = nullptr;
  if (buffer->Lock(0, 0, &data, 0) < 0 || !data) return;
  std::memcpy(data, vertices, sizeof vertices);
  buffer->Unlock();
}

}  // namespace

Toolkit::Toolkit(gpu::Device& device, const AssetStore& assets) : device_(device), assets_(assets), batch_(device) {}

Toolkit::~Toolkit() = default;

bool Toolkit::CreateDeviceObjects() {
  const gpu::FrameDesc frame = device_.GetFrame();
  screen_ = render::ShowScreen::InFrame(frame.width, frame.height);
  SetViewport(0, 0, render::kShowWidth, render::kShowHeight);
  // Lines and points as thick in the picture as on the show's own screen.
  device_.SetPixelScale(screen_.Scale());

  batch_.CreateBuffer(kBatchVertices);  // 19,200,000 bytes

  font_ = std::make_unique<TextFont>("Arial", 8, FontBold);
  font_->CreateGlyphTexture(&device_, screen_.GlyphScale());
  font_->CreateDrawResources();

  device_.CreateVertexBuffer(sizeof kQuadVertices, 0, kQuadFvf, gpu::POOL_DEFAULT, &quadVertexBuffer_);
  Fill(quadVertexBuffer_.get(), kQuadVertices);

  ScreenVertex corners[4];
  FullScreenCorners(screen_, corners);
  device_.CreateVertexBuffer(sizeof corners, gpu::USAGE_WRITEONLY, kScreenFvf, gpu::POOL_MANAGED, &screenQuadBuffer_);
  Fill(screenQuadBuffer_.get(), corners);
  return batch_.Buffer() != nullptr && quadVertexBuffer_ != nullptr && screenQuadBuffer_ != nullptr;
}

void Toolkit::ReleaseDeviceObjects() {
  font_.reset();
  batch_.ReleaseBuffer();
  quadVertexBuffer_.reset();
  screenQuadBuffer_.reset();
}

bool Toolkit::SaveCheckpoint(Checkpoint* out) const {
  if (batch_.Filling()) return false;
  out->material = material_;
  out->freeCameraPosition = freeCameraPosition_;
  out->freeCameraAngles = freeCameraAngles_;
  out->batchVertexCount = batch_.VertexCount();
  return true;
}

void Toolkit::RestoreCheckpoint(const Checkpoint& checkpoint) {
  material_ = checkpoint.material;
  freeCameraPosition_ = checkpoint.freeCameraPosition;
  freeCameraAngles_ = checkpoint.freeCameraAngles;
  batch_.RestoreCount(checkpoint.batchVertexCount);
}
