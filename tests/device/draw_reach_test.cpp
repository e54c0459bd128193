// The scissor a draw gets when its texture is zero over part of its area: which draws can be narrowed,
// to which rectangle, and that the frame is the same to the bit with and without it.
#include <algorithm>
#include <random>

#include "device_fixture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/draw_reach.h"
#include "platform/gpu/gl_programs.h"
#include "platform/gpu/texel_bounds.h"

namespace devtest {
namespace {

TEST(TexelBounds, BoxesAroundTheColourAndTheAlphaThatAreNotZero) {
  // Colour at (2, 1) and (5, 3); alpha alone at (7, 0); a texture without alpha reads alpha 1 everywhere.
  std::vector<uint8_t> p(8 * 4 * 4, 0);
  p[(1 * 8 + 2) * 4 + 0] = 9;
  p[(3 * 8 + 5) * 4 + 2] = 1;
  p[(0 * 8 + 7) * 4 + 3] = 200;
  const LevelBounds b = BoundsOfRgba8(p.data(), 8, 4, true);
  EXPECT_EQ(b.color, (TexelBox{2, 1, 5, 3}));
  EXPECT_EQ(b.alpha, (TexelBox{7, 0, 7, 0}));
  EXPECT_EQ(BoundsOfRgba8(p.data(), 8, 4, false).alpha, (TexelBox{0, 0, 7, 3}));
  const std::vector<uint8_t> zeros(16 * 4, 0);
  // Four rows in eight bands: band 2 r + 1 holds row r, the even bands none.
  EXPECT_EQ(b.colorBands[3], (TexelBox{2, 1, 2, 1}));
  EXPECT_TRUE(b.colorBands[5].Empty());
  EXPECT_EQ(b.colorBands[7], (TexelBox{5, 3, 5, 3}));
  EXPECT_EQ(b.alphaBands[1], (TexelBox{7, 0, 7, 0}));
  EXPECT_TRUE(BoundsOfRgba8(zeros.data(), 4, 4, true).color.Empty());
  EXPECT_TRUE(BoundsOfRgba8(zeros.data(), 4, 4, true).alpha.Empty());
}

// ---- which draws are narrowed, and to what ----

class ReachTest : public ::testing::Test {
 protected:
  // The state of an additive full-screen layer: pre-transformed rectangle (0, 0)-(800, 600), uv 0..1,
  // colour = texel * diffuse, blend ONE, ONE, no depth.
  ReachTest() {
    state_ = DeviceState::Initial();
    state_.renderStates[RS_ZENABLE] = ZB_FALSE;
    state_.renderStates[RS_ALPHABLENDENABLE] = BOOL_TRUE;
    state_.renderStates[RS_SRCBLEND] = BLEND_ONE;
    state_.renderStates[RS_DESTBLEND] = BLEND_ONE;
    state_.stageStates[0][TSS_ADDRESSU] = TADDRESS_CLAMP;
    state_.stageStates[0][TSS_ADDRESSV] = TADDRESS_CLAMP;
    Rect(0, 0, 800, 600, 1, 1);
  }

  // A pre-transformed rectangle with texture coordinates 0..maxU, 0..maxV.
  void Rect(float x, float y, float w, float h, float maxU, float maxV) {
    struct V {
      float x, y, z, rhw;
      uint32_t diffuse;
      float u, v;
    };
    const V v[4] = {{x, y + h, 0, 1, ~0u, 0, maxV},
                    {x, y, 0, 1, ~0u, 0, 0},
                    {x + w, y + h, 0, 1, ~0u, maxU, maxV},
                    {x + w, y, 0, 1, ~0u, maxU, 0}};
    const uint32_t fvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof v, 0, fvf, POOL_DEFAULT, &vb_), S_OK);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb_->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, v, sizeof v);
    vb_->Unlock();
    call_ = DrawCall{};
    call_.type = PT_TRIANGLESTRIP;
    call_.primitiveCount = 2;
    call_.vertexCount = 4;
    call_.fvf = fvf;
    call_.layout = DecodeFvf(fvf);
    call_.vertexBuffer = static_cast<VertexBufferBase*>(vb_.get());
    call_.stride = sizeof(V);
  }

  // A 64 x 64 texture of one level whose non-zero texels are `color` and `alpha`.
  Reach Check(const TexelBox& color, const TexelBox& alpha, PixelRect* rect, uint32_t levels = 1,
              uint32_t levelsRead = 1) {
    ReachRects rects;
    const Reach reach = CheckBands(Banded(color), Banded(alpha), &rects, levels, levelsRead);
    if (reach == Reach::kInside) {  // the rectangle around them all
      uint32_t x0 = 800, y0 = 600, x1 = 0, y1 = 0;
      for (uint32_t i = 0; i < rects.count; ++i) {
        const PixelRect& a = rects.rects[i];
        x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
        x1 = std::max(x1, a.x + a.width), y1 = std::max(y1, a.y + a.height);
      }
      *rect = {x0, y0, x1 - x0, y1 - y0};
    }
    return reach;
  }

  // A box as the bands of rows of a 64-row level hold it.
  static std::array<TexelBox, kBoundBands> Banded(const TexelBox& box) {
    std::array<TexelBox, kBoundBands> bands;
    for (int i = 0; i < kBoundBands; ++i) {
      bands[i] = {box.x0, std::max(box.y0, 8 * i), box.x1, std::min(box.y1, 8 * i + 7)};
      if (bands[i].Empty()) bands[i] = {};
    }
    return bands;
  }

  // A 64 x 64 texture whose levels have these bands of non-zero texels.
  Reach CheckBands(const std::array<TexelBox, kBoundBands>& colorBands,
                   const std::array<TexelBox, kBoundBands>& alphaBands, ReachRects* rects, uint32_t levels = 1,
                   uint32_t levelsRead = 1) {
    auto whole = [](const std::array<TexelBox, kBoundBands>& bands) {
      TexelBox w;
      for (const TexelBox& b : bands) {
        if (b.Empty()) continue;
        w = w.Empty() ? b : TexelBox{std::min(w.x0, b.x0), std::min(w.y0, b.y0), std::max(w.x1, b.x1), std::max(w.y1, b.y1)};
      }
      return w;
    };
    const TexelBox color = whole(colorBands), alpha = whole(alphaBands);
    std::unique_ptr<Texture> t;
    EXPECT_EQ(device_->CreateTexture(64, 64, levels, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
    auto* tex = static_cast<TextureBase*>(t.get());
    std::vector<LevelBounds> bounds(levels, LevelBounds{color, alpha, colorBands, alphaBands});
    for (uint32_t l = 1; l < levels; ++l) {  // texel 0 of each level
      bounds[l] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {}, {}};
      bounds[l].colorBands[0] = bounds[l].alphaBands[0] = {0, 0, 0, 0};
    }
    tex->SetBounds(bounds);
    state_.textures[0] = tex;
    const ProgramKey key = ProgramKey::From(state_, call_.layout, 1);
    const Reach r = ReachOfDraw(call_, state_, key, *tex, levelsRead, rects);
    state_.textures[0] = nullptr;
    return r;
  }

  std::unique_ptr<Device> device_ = CreateNullDevice();
  std::unique_ptr<VertexBuffer> vb_;
  DeviceState state_;
  DrawCall call_;
};

const TexelBox kCentre{16, 24, 31, 39};  // 64 x 64 texels over 800 x 600: 12.5 x 9.375 pixels each
const TexelBox kWhole{0, 0, 63, 63};
const TexelBox kNone{};

TEST_F(ReachTest, AnAdditiveLayerIsNarrowedToWhereItsTexelsAreNotBlack) {
  PixelRect r;
  ASSERT_EQ(Check(kCentre, kWhole, &r), Reach::kInside);
  // With a texel of margin, 15/64..33/64 across (187.5..412.5) and 23/64..41/64 down (215.6..384.4);
  // two more pixels round them.
  EXPECT_EQ(r.x, 185u);
  EXPECT_EQ(r.y, 213u);
  EXPECT_EQ(r.x + r.width, 415u);
  EXPECT_EQ(r.y + r.height, 387u);
  EXPECT_EQ(Check(kNone, kWhole, &r), Reach::kNowhere);
  // A clamped texture whose colour reaches an edge goes on past it.
  ASSERT_EQ(Check({0, 24, 31, 39}, kWhole, &r), Reach::kInside);
  EXPECT_EQ(r.x, 0u);
  EXPECT_EQ(Check(kWhole, kWhole, &r), Reach::kAnywhere);
}

TEST_F(ReachTest, DrawsThatMayChangeAPixelWithAZeroTexelAreNotNarrowed) {
  PixelRect r;
  const struct {
    const char* name;
    uint32_t state, value;  // a render state changed from the additive layer's
    Reach expected;
  } cases[] = {
      {"additive", RS_SRCBLEND, BLEND_ONE, Reach::kInside},
      {"not blended", RS_ALPHABLENDENABLE, BOOL_FALSE, Reach::kAnywhere},
      {"destination scaled by the source", RS_DESTBLEND, BLEND_SRCCOLOR, Reach::kAnywhere},
      {"maximum", RS_BLENDOP, BLENDOP_MAX, Reach::kAnywhere},
      {"depth written", RS_ZENABLE, ZB_TRUE, Reach::kAnywhere},
      {"wireframe", RS_FILLMODE, FILL_WIREFRAME, Reach::kAnywhere},
      {"fog of a colour", RS_FOGCOLOR, 0xFF102030u, Reach::kAnywhere},
      {"fog of black", RS_FOGCOLOR, 0xFF000000u, Reach::kInside},
  };
  for (const auto& c : cases) {
    const DeviceState saved = state_;
    state_.renderStates[c.state] = c.value;
    if (c.state == RS_FOGCOLOR) {
      state_.renderStates[RS_FOGENABLE] = BOOL_TRUE;
      state_.renderStates[RS_FOGTABLEMODE] = FOG_LINEAR;
    }
    EXPECT_EQ(Check(kCentre, kWhole, &r), c.expected) << c.name;
    state_ = saved;
  }
  // The colour taken from the diffuse colour alone does not depend on the texels.
  state_.stageStates[0][TSS_COLOROP] = TOP_SELECTARG2;
  state_.stageStates[0][TSS_COLORARG2] = TA_DIFFUSE;
  EXPECT_EQ(Check(kCentre, kWhole, &r), Reach::kAnywhere);
}

TEST_F(ReachTest, AlphaBlendingIsNarrowedToWhereAlphaIsNotZero) {
  state_.renderStates[RS_SRCBLEND] = BLEND_SRCALPHA;
  state_.renderStates[RS_DESTBLEND] = BLEND_INVSRCALPHA;
  PixelRect r;
  // Colour everywhere, alpha only in the centre: the alpha bounds it.
  ASSERT_EQ(Check(kWhole, kCentre, &r), Reach::kInside);
  EXPECT_EQ(r.x, 185u);
  // Black everywhere does not keep the frame under INVSRCALPHA (it darkens it).
  EXPECT_EQ(Check(kNone, kWhole, &r), Reach::kAnywhere);
  // SRCALPHA, ONE: either zero keeps the frame; the smaller box bounds it.
  state_.renderStates[RS_DESTBLEND] = BLEND_ONE;
  ASSERT_EQ(Check(kWhole, kCentre, &r), Reach::kInside);
  ASSERT_EQ(Check(kCentre, kWhole, &r), Reach::kInside);
  EXPECT_EQ(r.x, 185u);
}

TEST_F(ReachTest, EveryRepeatOfAWrappedTextureAndEveryLevelCount) {
  PixelRect r;
  state_.stageStates[0][TSS_ADDRESSU] = TADDRESS_WRAP;
  state_.stageStates[0][TSS_ADDRESSV] = TADDRESS_WRAP;
  // Two repeats across, one down: the centre of each repeat is drawn, from the first's to the second's.
  Rect(0, 0, 800, 600, 2, 1);
  ASSERT_EQ(Check(kCentre, kWhole, &r), Reach::kInside);
  EXPECT_EQ(r.x, 91u);   // 15/64 of 400 = 93.75, less two
  EXPECT_EQ(r.x + r.width, 609u);  // 400 + 33/64 of 400 = 606.25, plus two
  // Mip levels read too: level 1's texel 0 (with its margin) reaches the top-left corner.
  Rect(0, 0, 800, 600, 1, 1);
  state_.stageStates[0][TSS_ADDRESSU] = TADDRESS_CLAMP;
  state_.stageStates[0][TSS_ADDRESSV] = TADDRESS_CLAMP;
  ASSERT_EQ(Check(kCentre, kWhole, &r, 2, 2), Reach::kInside);
  EXPECT_EQ(r.x, 0u);
  EXPECT_EQ(r.y, 0u);
  ASSERT_EQ(Check(kCentre, kWhole, &r, 2, 1), Reach::kInside);
  EXPECT_EQ(r.x, 185u);
  // A mirrored texture is not narrowed.
  state_.stageStates[0][TSS_ADDRESSU] = TADDRESS_MIRROR;
  EXPECT_EQ(Check(kCentre, kWhole, &r), Reach::kAnywhere);
}

TEST_F(ReachTest, ALargeAreaIsCutIntoStripsAlongTheBandsOfRows) {
  // A diamond: the middle bands wide, the outer ones narrow; the quad fills the viewport.
  std::array<TexelBox, kBoundBands> diamond;
  const int halfWidths[kBoundBands] = {2, 8, 16, 24, 24, 16, 8, 2};
  for (int i = 0; i < kBoundBands; ++i) diamond[i] = {32 - halfWidths[i], 8 * i, 31 + halfWidths[i], 8 * i + 7};
  std::array<TexelBox, kBoundBands> whole;
  for (int i = 0; i < kBoundBands; ++i) whole[i] = {0, 8 * i, 63, 8 * i + 7};
  ReachRects r;
  ASSERT_EQ(CheckBands(diamond, whole, &r), Reach::kInside);
  ASSERT_GT(r.count, 2u);
  uint64_t area = 0;
  for (uint32_t i = 0; i < r.count; ++i) {
    const PixelRect& a = r.rects[i];
    area += uint64_t{a.width} * a.height;
    EXPECT_LE(a.x + a.width, 800u);
    EXPECT_LT(a.x, 400u);
    EXPECT_GT(a.x + a.width, 400u);
    if (i > 0) {
      EXPECT_EQ(a.y, r.rects[i - 1].y + r.rects[i - 1].height) << "strips follow one another";
    }
  }
  // The widest band, 24 + 1 texels each side of the centre: 312.5 pixels.
  EXPECT_EQ(r.rects[r.count / 2].x, 400u - 315u);
  EXPECT_LT(area, 800u * 600u * 3 / 4);
  // The frame's top and bottom rows reach the narrow bands only.
  EXPECT_EQ(r.rects[0].y, 0u);
  EXPECT_LT(r.rects[0].width, 200u);
  EXPECT_EQ(r.rects[r.count - 1].y + r.rects[r.count - 1].height, 600u);
}

// ---- the frame is the same to the bit ----

// Draws a few blended layers over a noisy background: with pictures whose bounds the device worked
// out when they were made, and again with the same pictures after a lock (bounds unknown, drawn whole).
class ReachPixels : public GlDeviceTest {
 protected:
  std::vector<uint8_t> DrawLayers(bool bounded) {
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(128 * 128 * 4);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    // A soft glow (colour falls to zero 20 texels from the edges), and a sprite whose alpha is zero
    // outside a ring.
    std::vector<uint8_t> glow(64 * 64 * 4, 0), sprite(32 * 32 * 4, 0);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const double d = std::hypot(x - 31.5, y - 31.5);
        const auto v = static_cast<uint8_t>(std::max(0.0, 255.0 * (1.0 - d / 12.0)));
        uint8_t* t = &glow[(size_t(y) * 64 + x) * 4];
        t[0] = v, t[1] = v / 2, t[2] = v / 3, t[3] = 255;
      }
    }
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const double d = std::hypot(x - 20.0, y - 12.0);
        uint8_t* t = &sprite[(size_t(y) * 32 + x) * 4];
        t[0] = 40, t[1] = 200, t[2] = 90, t[3] = d > 3 && d < 7 ? 180 : 0;
      }
    }
    Texture* noiseTex = Picture(128, 128, noise, false);
    Texture* glowTex = MipPicture(64, glow);
    Texture* unevenTex = MipPicture(64, glow, 0x30);
    Texture* spriteTex = Picture(32, 32, sprite, true);
    if (!bounded) {
      for (Texture* t : {glowTex, unevenTex, spriteTex}) {
        for (uint32_t l = 0; l < t->Levels(); ++l) {
          LockedRect lr;
          EXPECT_EQ(t->LockRect(l, &lr), S_OK);
          EXPECT_EQ(t->UnlockRect(l), S_OK);
        }
      }
    }
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_ZENABLE, ZB_FALSE);
    dev->SetRenderState(RS_LIGHTING, BOOL_FALSE);
    dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
    dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
    dev->SetTextureStageState(0, TSS_MIPFILTER, TEXF_LINEAR);
    dev->SetTexture(0, noiseTex);
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);

    dev->SetRenderState(RS_ALPHABLENDENABLE, BOOL_TRUE);
    dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    dev->SetTexture(0, glowTex);
    const m3d::Mat4 placements[] = {
        m3d::Translation(0, 0, 400),                                                       // magnified
        m3d::Multiply(m3d::RotationX(1.1f), m3d::Translation(60, -40, 300)),               // tilted
        m3d::Multiply(m3d::Scaling(0.05f, 0.05f, 1), m3d::Translation(-120, 80, 400)),     // minified
        m3d::Multiply(m3d::Scaling(0.045f, 0.03f, 1), m3d::Translation(150, 100, 400)),    // a level or two
        m3d::Multiply(m3d::RotationX(1.3f), m3d::Translation(-100, -120, 600)),            // more levels far off
        m3d::Multiply(m3d::RotationY(1.2f), m3d::Translation(0, 0, 120)),                  // through the eye's side
    };
    for (const m3d::Mat4& world : placements) {
      dev->SetTransform(TS_WORLD, world);
      Draw(ToolkitSquare(0xFFC08040), kQuadFvf, PT_TRIANGLELIST);
    }
    // A picture whose smaller levels are lit where level 0 is black: the levels a draw reads count.
    dev->SetTexture(0, unevenTex);
    for (const m3d::Mat4& world : {placements[0], placements[3], placements[4]}) {
      dev->SetTransform(TS_WORLD, world);
      Draw(ToolkitSquare(0xFF80C0FF), kQuadFvf, PT_TRIANGLELIST);
    }
    dev->SetTexture(0, glowTex);
    // Tiled three times with wrapping, and black fog.
    dev->SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    dev->SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    dev->SetRenderState(RS_FOGENABLE, BOOL_TRUE);
    dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    dev->SetRenderState(RS_FOGCOLOR, 0xFF000000);
    dev->SetRenderState(RS_FOGSTART, Bits(200.0f));
    dev->SetRenderState(RS_FOGEND, Bits(600.0f));
    std::vector<QuadVertex> tiled = ToolkitSquare();
    for (QuadVertex& v : tiled) v.u *= 3, v.v *= 3;
    dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::RotationZ(0.3f), m3d::Translation(0, 0, 450)));
    Draw(tiled, kQuadFvf, PT_TRIANGLELIST);
    dev->SetRenderState(RS_FOGENABLE, BOOL_FALSE);

    // The sprite, alpha-blended, clamped, point-sampled and bilinear, on screen and in the scene.
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    dev->SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    dev->SetTexture(0, spriteTex);
    dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::RotationZ(-0.5f), m3d::Translation(30, 10, 350)));
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
    struct ScreenTex {
      float x, y, z, rhw;
      uint32_t diffuse;
      float u, v;
    };
    const uint32_t fvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
    // A bar across the top of a wrapped picture, over the whole frame: the frame's bottom row reads
    // the picture's top row through the wrap.
    std::vector<uint8_t> bar(64 * 64 * 4, 0);
    for (size_t i = 0; i < 64 * 10; ++i) bar[i * 4 + 0] = 200, bar[i * 4 + 1] = 30, bar[i * 4 + 2] = 90, bar[i * 4 + 3] = 255;
    Texture* barTex = Picture(64, 64, bar, true);
    if (!bounded) {
      LockedRect lr;
      EXPECT_EQ(barTex->LockRect(0, &lr), S_OK);
      EXPECT_EQ(barTex->UnlockRect(0), S_OK);
    }
    dev->SetTexture(0, barTex);
    dev->SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    dev->SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    Draw(std::vector<ScreenTex>{{0, 600, 0, 1, ~0u, 0, 1}, {0, 0, 0, 1, ~0u, 0, 0}, {800, 600, 0, 1, ~0u, 1, 1},
                                {800, 0, 0, 1, ~0u, 1, 0}},
         fvf, PT_TRIANGLESTRIP);
    dev->SetTexture(0, spriteTex);
    dev->SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    dev->SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    Draw(std::vector<ScreenTex>{{100.3f, 500, 0, 1, ~0u, 0, 1},
                                {100.3f, 300, 0, 1, ~0u, 0, 0},
                                {333.7f, 500, 0, 1, ~0u, 1, 1},
                                {333.7f, 300, 0, 1, ~0u, 1, 0}},
         fvf, PT_TRIANGLESTRIP);
    return dev->ReadFrame();
  }

  // A square picture with its full chain of levels, each the box average of the one above, or when
  // `flat` is not zero, every texel of the smaller levels `flat`.
  Texture* MipPicture(int side, const std::vector<uint8_t>& rgba, uint8_t flat = 0) {
    std::vector<std::vector<uint8_t>> chain{rgba};
    for (int s = side; s > 1; s /= 2) {
      const std::vector<uint8_t>& up = chain.back();
      std::vector<uint8_t> down(size_t(s / 2) * (s / 2) * 4);
      for (int y = 0; y < s / 2; ++y) {
        for (int x = 0; x < s / 2; ++x) {
          for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int k = 0; k < 4; ++k) sum += up[((size_t(2 * y + k / 2)) * s + 2 * x + k % 2) * 4 + c];
            down[(size_t(y) * (s / 2) + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
          }
        }
      }
      if (flat != 0) std::fill(down.begin(), down.end(), flat);
      chain.push_back(std::move(down));
    }
    std::vector<const uint8_t*> levels;
    for (const auto& l : chain) levels.push_back(l.data());
    std::unique_ptr<Texture> t;
    EXPECT_EQ(dev->CreateTextureFromPixels(levels, side, side, true, &t), S_OK);
    owned_.push_back(std::move(t));
    return owned_.back().get();
  }

  void TearDown() override {
    owned_.clear();
    GlDeviceTest::TearDown();
  }

  std::vector<std::unique_ptr<Texture>> owned_;
};

TEST_F(ReachPixels, NarrowedDrawsLeaveTheSameFrame) {
  const std::vector<uint8_t> narrowed = DrawLayers(true);
  const std::vector<uint8_t> whole = DrawLayers(false);
  ASSERT_EQ(narrowed.size(), whole.size());
  size_t differing = 0;
  for (size_t i = 0; i < whole.size(); ++i) differing += narrowed[i] != whole[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(ReachPixels, TheExecutorDrawsOnlyInsideTheReach) {
  // Bounds that claim only the picture's top-left texel is lit: the rest of the quad is not drawn.
  std::vector<uint8_t> white(16 * 16 * 4, 255);
  Texture* t = Picture(16, 16, white, false);
  LevelBounds lit{.color = {0, 0, 0, 0}, .alpha = {0, 0, 15, 15}, .colorBands = {}, .alphaBands = {}};
  lit.colorBands[0] = lit.color;
  for (int i = 0; i < kBoundBands; ++i) lit.alphaBands[i] = {0, 2 * i, 15, 2 * i + 1};
  static_cast<TextureBase*>(t)->SetBounds({lit});
  ClearTo(0xFF000000);
  dev->SetRenderState(RS_ZENABLE, ZB_FALSE);
  dev->SetRenderState(RS_ALPHABLENDENABLE, BOOL_TRUE);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  dev->SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
  dev->SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
  dev->SetTexture(0, t);
  struct ScreenTex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };
  Draw(std::vector<ScreenTex>{{0, 600, 0, 1, ~0u, 0, 1}, {0, 0, 0, 1, ~0u, 0, 0}, {800, 600, 0, 1, ~0u, 1, 1},
                              {800, 0, 0, 1, ~0u, 1, 0}},
       FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, PT_TRIANGLESTRIP);
  EXPECT_RGB_NEAR(At(10, 10), 255, 255, 255, 0);
  EXPECT_RGB_NEAR(At(400, 300), 0, 0, 0, 0);
}

}  // namespace
}  // namespace devtest
