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

Toolkit::Toolkit(gpu::Device& device, const AssetStore& assets) : device_(device), assets_(assets), batch_(device) {}

Toolkit::~Toolkit() = default;

bool Toolkit::CreateDeviceObjects() {
  batch_.CreateBuffer(kBatchVertices);  // 19,200,000 bytes

  font_ = std::make_unique<TextFont>("Arial", 8, FontBold);
  font_->CreateGlyphTexture(&device_);
  font_->CreateDrawResources();

  device_.CreateVertexBuffer(sizeof kQuadVertices, 0, kQuadFvf, gpu::POOL_DEFAULT, &quadVertexBuffer_);
  Fill(quadVertexBuffer_.get(), kQuadVertices);

  device_.CreateVertexBuffer(sizeof kFullFrameCorners, gpu::USAGE_WRITEONLY, kScreenFvf, gpu::POOL_MANAGED,
                             &screenQuadBuffer_);
  Fill(screenQuadBuffer_.get(), kFullFrameCorners);
  return batch_.Buffer() != nullptr && quadVertexBuffer_ != nullptr && screenQuadBuffer_ != nullptr;
}

void Toolkit::ReleaseDeviceObjects() {
  font_.reset();
  batch_.ReleaseBuffer();
  quadVertexBuffer_.reset();
  screenQuadBuffer_.reset();
}
