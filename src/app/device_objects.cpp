// The device objects shared for the whole run: the triangle batch's buffer, the font, the toolkit's
// square and screen quad; plus the random point table and the tuning values.
#include <cstring>

#include "app/demo_app.h"
#include "platform/math/crt_random.h"
#include "render/text_font.h"

namespace {

constexpr uint32_t kQuadFvf = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;  // 0x142
constexpr uint32_t kScreenFvf = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;            // 0x44
constexpr uint32_t kBatchBytes = kBatchVertices * sizeof(QuadVertex);         // 19,200,000

// The square of side 500 in the plane z = 0, two triangles wound clockwise seen from -z; texture row 0
// at y = +250 and column 0 at x = -250, so the picture is upright for the default eye.
constexpr QuadVertex kQuadVertices[6] = {
    {250, 250, 0, 0xFFFFFFFFu, 1, 0},   {-250, -250, 0, 0xFFFFFFFFu, 0, 1}, {-250, 250, 0, 0xFFFFFFFFu, 0, 0},
    {250, 250, 0, 0xFFFFFFFFu, 1, 0},   {250, -250, 0, 0xFFFFFFFFu, 1, 1},  {-250, -250, 0, 0xFFFFFFFFu, 0, 1},
};

// The whole frame, corners bottom-left, top-left, bottom-right, top-right. Colours are written by
// whichever operation draws the quad first.
constexpr ScreenVertex kFullFrameCorners[4] = {
    {0, 600, 0, 1, 0},
    {0, 0, 0, 1, 0},
    {800, 600, 0, 1, 0},
    {800, 0, 0, 1, 0},
};

template <size_t N, typename T>
void Fill(gpu::VertexBuffer* buffer, const T (&vertices)[N]) {
  if (!buffer || buffer->Size() < sizeof vertices) return;
  uint8_t* data = nullptr;
  if (buffer->Lock(0, 0, &data, 0) < 0 || !data) return;
  std::memcpy(data, vertices, sizeof vertices);
  buffer->Unlock();
}

}  // namespace

void DemoApp::CreateDeviceObjects() {
  device.CreateVertexBuffer(kBatchBytes, 0, kQuadFvf, gpu::POOL_DEFAULT, &batchVertexBuffer);

  font = std::make_unique<TextFont>("Arial", 8, FontBold);
  font->CreateGlyphTexture(&device);
  font->CreateDrawResources();

  device.CreateVertexBuffer(sizeof kQuadVertices, 0, kQuadFvf, gpu::POOL_DEFAULT, &quadVertexBuffer);
  Fill(quadVertexBuffer.get(), kQuadVertices);

  device.CreateVertexBuffer(sizeof kFullFrameCorners, gpu::USAGE_WRITEONLY, kScreenFvf, gpu::POOL_MANAGED,
                            &screenQuadBuffer);
  Fill(screenQuadBuffer.get(), kFullFrameCorners);

  // Three draws per point, x then y then z, from the show's one random sequence.
  randomPoints.assign(kRandomPoints, RandomPoint{});
  for (RandomPoint& p : randomPoints) {
    p.x = static_cast<float>(m3d::Rand() % 100 - 50);
    p.y = static_cast<float>(m3d::Rand() % 100 - 50);
    p.z = static_cast<float>(m3d::Rand() % 150 - 10);
  }

  tuning.fill(1);
  // The hidden cursor's move to the top-left corner belongs to the window layer.
}
