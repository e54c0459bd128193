// The check that lets the GL backend skip the level-of-detail work: a draw counts as magnifying only when
// every triangle steps less than 0.85 texel per pixel wherever it can be seen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/magnification.h"

namespace {

using namespace gpu;

struct QuadVertex {  // 0x142
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
struct ScreenTexVertex {  // 0x104: pre-transformed, one texture coordinate pair
  float x, y, z, rhw;
  float u, v;
};

// The show's square (side 500 in the plane z = 0), uv 0..1 across it.
std::vector<QuadVertex> Square() {
  return {{250, 250, 0, ~0u, 1, 0},  {-250, -250, 0, ~0u, 0, 1}, {-250, 250, 0, ~0u, 0, 0},
          {250, 250, 0, ~0u, 1, 0},  {250, -250, 0, ~0u, 1, 1},  {-250, -250, 0, ~0u, 0, 1}};
}

// A screen rectangle of w x h pixels at (x, y), uv 0..1 across it, as a strip.
std::vector<ScreenTexVertex> ScreenRect(float x, float y, float w, float h) {
  return {{x, y + h, 0, 1, 0, 1}, {x, y, 0, 1, 0, 0}, {x + w, y + h, 0, 1, 1, 1}, {x + w, y, 0, 1, 1, 0}};
}

class Magnification : public ::testing::Test {
 protected:
  // Whether drawing `vertices` (primitive `type`) with a texture of side `textureSide` and the world
  // transform `world` (60-degree projection, identity view) counts as magnifying.
  template <typename V>
  bool Check(const std::vector<V>& vertices, uint32_t fvf, PrimitiveType type, uint32_t textureSide,
             const m3d::Mat4& world) {
    std::unique_ptr<VertexBuffer> vb;
    const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(V));
    EXPECT_EQ(device_->CreateVertexBuffer(bytes, 0, fvf, POOL_DEFAULT, &vb), S_OK);
    uint8_t* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    std::unique_ptr<Texture> texture;
    EXPECT_EQ(device_->CreateTexture(textureSide, textureSide, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), S_OK);

    DrawCall call;
    call.type = type;
    call.vertexCount = static_cast<uint32_t>(vertices.size());
    call.primitiveCount = type == PT_TRIANGLELIST ? call.vertexCount / 3 : call.vertexCount - 2;
    call.fvf = fvf;
    call.layout = DecodeFvf(fvf);
    call.vertexBuffer = static_cast<VertexBufferBase*>(vb.get());
    call.stride = sizeof(V);
    DeviceState state;
    state.transforms[kTransformSlotWorld] = world;
    state.transforms[kTransformSlotProjection] = m3d::PerspectiveFovLH(60.0f * 0.017453292f, 1.0f, 0.5f, 10000.0f);
    ProgramKey key = ProgramKey::From(state, call.layout, 1);
    key.texcoord = true;
    return DrawMagnifiesTexture(call, state, key, *static_cast<TextureBase*>(texture.get()));
  }

  std::unique_ptr<Device> device_ = CreateNullDevice();
};

TEST_F(Magnification, OnlyDrawsThatStepUnderATexelPerPixelEverywhereCount) {
  const m3d::Mat4 atDepth400 = m3d::Translation(0, 0, 400);  // the square fills the viewport
  const m3d::Mat4 small = m3d::Multiply(m3d::Scaling(0.1f, 0.1f, 1), m3d::Translation(0, 0, 400));
  // Tilted back about x and moved 50 ahead: its near half lies behind the eye.
  const m3d::Mat4 throughTheEye = m3d::Multiply(m3d::RotationX(1.2f), m3d::Translation(0, 0, 50));
  const struct {
    const char* name;
    uint32_t textureSide;
    const m3d::Mat4* world;
    bool magnified;
  } rows[] = {
      {"an 8-texel picture over the whole frame: magnified", 8, &atDepth400, true},
      {"a 1024-texel picture over the whole frame: minified", 1024, &atDepth400, false},
      {"an 8-texel picture on an 80-pixel square: about 0.1 texel per pixel", 8, &small, true},
      {"a 256-texel picture on an 80-pixel square: minified", 256, &small, false},
      // Crossing the eye plane: what lies behind the eye (or off the viewport) plays no part.
      {"a 1-texel picture across the eye plane: magnified where it is seen", 1, &throughTheEye, true},
      {"a 1024-texel picture across the eye plane: its far part minifies", 1024, &throughTheEye, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Check(Square(), FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, PT_TRIANGLELIST, r.textureSide, *r.world),
              r.magnified);
  }
}

TEST_F(Magnification, PretransformedRectanglesAreJudgedInPixels) {
  const uint32_t fvf = FVF_XYZRHW | FVF_TEX1;
  const m3d::Mat4 none = m3d::Identity();
  const struct {
    const char* name;
    float side;          // pixels
    uint32_t texture;    // texels
    bool magnified;
  } rows[] = {
      {"four pixels per texel", 256, 64, true},
      {"two pixels per texel", 128, 64, true},
      {"one texel per pixel is not a clear margin", 64, 64, false},
      {"two texels per pixel", 32, 64, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Check(ScreenRect(100, 100, r.side, r.side), fvf, PT_TRIANGLESTRIP, r.texture, none), r.magnified);
  }
}

}  // namespace
